#!/usr/bin/env bash
# Builds the Debian package as `make package` does, into a temporary folder, and checks it
# without installing it: the layout under /usr, the documents Debian asks for, that it depends
# on the Debian package of every shared library the two programs link, and, when lintian is
# installed, that lintian finds neither an error nor a warning.
# Usage: package-check.sh BUILD          Exit code 77: the Debian tools are not installed.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps readelf; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: $tool is not installed"
        exit 77
    }
done

T=$(mktemp -d /tmp/velmarrow-package.XXXXXX)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T" >"$T/cpack.log" 2>&1; then
    cat "$T/cpack.log"
    echo "FAIL: cpack"
    exit 1
fi
debs=("$T"/velmarrow_*.deb)
DEB=${debs[0]}
[ -f "$DEB" ] || {
    ls "$T"
    echo "FAIL: no velmarrow_*.deb"
    exit 1
}
echo "package: $(basename "$DEB")"
dpkg-deb -I "$DEB" control

contents=$(dpkg-deb -c "$DEB")
for want in './usr/lib/velmarrow/velmarrow' './usr/lib/velmarrow/jpeg2swf' \
    './usr/bin/velmarrow -> ../lib/velmarrow/velmarrow' \
    './usr/bin/jpeg2swf -> ../lib/velmarrow/jpeg2swf' \
    './usr/share/applications/velmarrow.desktop' \
    './usr/share/doc/velmarrow/copyright' './usr/share/doc/velmarrow/changelog.gz' \
    './usr/share/doc/velmarrow/README.md' \
    './usr/share/man/man1/velmarrow.1.gz' './usr/share/man/man1/jpeg2swf.1.gz' \
    './usr/share/metainfo/example.marrowind.velmarrow.metainfo.xml'; do
    grep -qF -- " $want" <<<"$contents" || fail "the package lacks $want"
done
if [ -d "$BUILD/bin/Samples" ]; then
    want=$(find "$BUILD/bin/Samples" -type f | wc -l)
    have=$(grep -cE ' \./usr/lib/velmarrow/Samples/[^/]+$' <<<"$contents")
    [ "$want" = "$have" ] || fail "the package holds $have samples, the build $want"
fi

# Every library the programs need must come with a dependency on its Debian package.
# The names alone, one a line: "libc6 (>= 2.34), libz | zlib" gives libc6, libz and zlib.
depends=$(dpkg-deb -f "$DEB" Depends | tr ',|' '\n\n' | awk '{print $1}')
for program in velmarrow jpeg2swf; do
    for soname in $(readelf -d "$BUILD/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64|64bit/ {print $NF; exit}')
        [ -n "$path" ] || path=$(ldconfig -p | awk -v s="$soname" '$1 == s {print $NF; exit}')
        real=$(readlink -f "$path")
        pkg=$(dpkg -S "$real" 2>/dev/null || dpkg -S "/usr$real" 2>/dev/null || dpkg -S "${real#/usr}" 2>/dev/null)
        pkg=${pkg%%:*}
        if [ -z "$pkg" ]; then
            fail "$program needs $soname, which no Debian package owns"
        elif ! grep -qxF -- "$pkg" <<<"$depends"; then
            fail "$program needs $soname from $pkg, but the package does not depend on $pkg"
        fi
    done
done

# The change log's newest entry is this version.
version=$(dpkg-deb -f "$DEB" Version)
mkdir -p "$T/x"
dpkg-deb -x "$DEB" "$T/x"
head=$(gzip -dc "$T/x/usr/share/doc/velmarrow/changelog.gz" 2>/dev/null | head -n1)
[[ $head == "velmarrow ($version) "* ]] || fail "the change log begins '$head', the package is $version"

if command -v lintian >/dev/null; then
    # Debian 12's lintian; info and pedantic tags are not counted.
    lintian --fail-on error,warning --tag-display-limit 0 "$DEB" 2>&1 | grep -v 'running with root privileges'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors or warnings"
else
    echo "note: lintian is not installed; the package is not linted (scripts/setup installs it)"
fi

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package OK"
