#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `make install` does, and checks the layout:
# the application folder PREFIX/lib/velmarrow with both programs, the samples and the cursor
# files; links in PREFIX/bin that work from anywhere; the launcher and the icons; the manual
# pages, the software-centre entry and the documents.
# Usage: install-check.sh BUILD SOURCE
set -uo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)

T=$(mktemp -d /tmp/velmarrow-install.XXXXXX)
trap 'rm -rf "$T"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
note() { echo "note: $*"; }

if ! cmake --install "$BUILD" --prefix "$T/prefix" >"$T/install.log" 2>&1; then
    cat "$T/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
P=$T/prefix
A=$P/lib/velmarrow

for program in velmarrow jpeg2swf; do
    [ -x "$A/$program" ] || fail "$A/$program is missing"
    link=$P/bin/$program
    if [ ! -L "$link" ]; then
        fail "$link is not a link"
        continue
    fi
    case "$(readlink "$link")" in
    /*) fail "$link points to an absolute path ($(readlink "$link")), which DESTDIR would break" ;;
    esac
    [ "$(readlink -f "$link")" = "$(readlink -f "$A/$program")" ] ||
        fail "$link does not lead to $A/$program"
done

# The shipped files, exactly as the build's application folder holds them.
if [ -d "$BUILD/bin/Samples" ] && [ -n "$(ls -A "$BUILD/bin/Samples")" ]; then
    diff -r "$BUILD/bin/Samples" "$A/Samples" >/dev/null || fail "Samples/ differs from the build's"
else
    note "the build has no Samples/ yet"
fi
for f in HAND-M.CUR drag.ico x/o.cjs; do
    if [ -e "$BUILD/bin/$f" ]; then
        cmp -s "$BUILD/bin/$f" "$A/$f" || fail "$f is not installed beside the programs"
    else
        note "the build has no $f"
    fi
done

# Both programs answer from PREFIX/bin, with no display and from any working folder.
out=$(cd "$T" && env -u DISPLAY PATH="$P/bin:$PATH" velmarrow --help 2>&1)
[ $? -eq 0 ] && grep -q '^Usage: velmarrow' <<<"$out" || fail "velmarrow --help: $out"
out=$(cd "$T" && PATH="$P/bin:$PATH" jpeg2swf --help 2>&1)
rc=$?
if grep -q 'not built yet' <<<"$out"; then
    note "jpeg2swf is still a placeholder"
elif [ $rc -ne 0 ] || [ -z "$out" ]; then
    fail "jpeg2swf --help (exit $rc): $out"
fi

# Launcher: the desktop's menu and "Open with" for JPEG images and Flash movies.
D=$P/share/applications/velmarrow.desktop
if [ ! -f "$D" ]; then
    fail "no launcher at $D"
else
    grep -qx 'Exec=velmarrow %F' "$D" || fail "launcher does not start velmarrow with the files"
    grep -qx 'Icon=velmarrow' "$D" || fail "launcher names another icon"
    grep -q '^MimeType=.*image/jpeg;' "$D" || fail "launcher does not offer itself for JPEG images"
    for type in application/vnd.adobe.flash.movie application/x-shockwave-flash; do
        grep -q "^MimeType=.*$type;" "$D" || fail "launcher does not offer itself for $type movies"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$D" || fail "desktop-file-validate"
    else
        note "desktop-file-validate not installed; launcher not validated"
    fi
fi

# Manual pages that man finds under the prefix, the software-centre entry and the documents.
for program in velmarrow jpeg2swf; do
    page=$P/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
        fail "no manual page $page"
    elif ! gzip -t "$page"; then
        fail "$page is no gzip file"
    elif command -v man >/dev/null; then
        found=$(MANPATH="$P/share/man" man -w "$program" 2>/dev/null)
        [ "$found" = "$page" ] || fail "man -w $program finds '$found', not $page"
    fi
done
[ -f "$P/share/metainfo/example.marrowind.velmarrow.metainfo.xml" ] ||
    fail "the software-centre entry is not in $P/share/metainfo"
for doc in README.md copyright changelog.gz; do
    [ -f "$P/share/doc/velmarrow/$doc" ] || fail "$doc is not in $P/share/doc/velmarrow"
done

# Icons: one per square size of the application icon, each in the folder of its size.
shopt -s nullglob
sources=("$SOURCE"/resources/icons/velmarrow*.png)
icons=("$P"/share/icons/hicolor/*/apps/velmarrow.png)
if ((${#sources[@]} == 0)); then
    note "no application icon in resources/icons yet"
elif ((${#icons[@]} == 0)); then
    fail "the application icon is not installed"
fi
for icon in "${icons[@]}"; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    dims=$(file -b "$icon" | grep -o '[0-9]* x [0-9]*' | tr -d ' ')
    [ "$dims" = "$size" ] || fail "$icon is $dims, not $size"
done

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install layout OK: $(cd "$P" && find . -mindepth 1 \( -type f -o -type l \) | wc -l) files and links"
