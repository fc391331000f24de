#!/usr/bin/env bash
# The software-centre entry: appstreamcli (pedantic, without the network) finds no error and no
# warning, and the entry agrees with what we ship: the launcher it names, both programs, the
# types the launcher opens (JPEG images, Flash movies), and the release of this build.
# Usage: metainfo-check.sh SOURCE VERSION      Exit code 77: appstreamcli is not installed.
set -uo pipefail
SOURCE=$(cd "$1" && pwd)
VERSION=$2
command -v appstreamcli >/dev/null || {
    echo "SKIP: appstreamcli is not installed (package appstream)"
    exit 77
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

shopt -s nullglob
entries=("$SOURCE"/packaging/*.metainfo.xml)
((${#entries[@]} == 1)) || {
    echo "FAIL: expected one packaging/*.metainfo.xml, found ${#entries[@]}"
    exit 1
}
M=${entries[0]}
id=$(basename "$M" .metainfo.xml)

out=$(appstreamcli validate --pedantic --no-net --no-color "$M" 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || fail "appstreamcli validate exits with $rc"
grep -qE '^[EW]: ' <<<"$out" && fail "appstreamcli reports errors or warnings"

# What the entry says, against the launcher and the build.
field() { sed -n "s|.*<$1[^>]*>\(.*\)</$1>.*|\1|p" "$M"; }
[ "$(field id)" = "$id" ] || fail "the file is named $id, its id is $(field id)"
desktop=$(field launchable)
[ -f "$SOURCE/packaging/$desktop" ] || fail "the entry names the launcher $desktop, which is not in packaging/"
binaries=$(field binary | sort | tr '\n' ' ')
[ "$binaries" = "jpeg2swf velmarrow " ] || fail "the entry provides the programs '$binaries'"
mime=$(sed -n 's/^MimeType=//p' "$SOURCE/packaging/$desktop" | tr ';' '\n' | sed '/^$/d' | sort | tr '\n' ' ')
types=$(field mediatype | sort | tr '\n' ' ')
[ "$types" = "$mime" ] || fail "the entry provides the types '$types', the launcher opens '$mime'"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$M" | head -n1)
[ "$release" = "$VERSION" ] || fail "the newest release of the entry is $release, the build is $VERSION"
grep -q '<content_rating type="oars-1\.[01]"' "$M" || fail "no content rating"
grep -q '<project_license>' "$M" || fail "no project licence"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "software-centre entry OK: $id $release"
