#!/usr/bin/env bash
# The manual pages against the programs: every option that `velmarrow --help` and
# `jpeg2swf --help` name (as the built programs print them now) is described in the OPTIONS
# section of its page, and man reads both pages without a warning (as lintian asks it to).
# Usage: manpage-check.sh BUILD SOURCE     Exit code 77: man is not installed.
set -uo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
command -v man >/dev/null || {
    echo "SKIP: man is not installed"
    exit 77
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The options a usage text names: words that begin with - or --, standing alone or next to
# brackets, bars, commas or "="; "--" alone (the end of options) counts too.
options_of() {
    tr '[](),|=' '       ' | tr -s '[:space:]' '\n' |
        grep -E -- '^(--?[A-Za-z][A-Za-z0-9-]*|--)$' | sort -u
}

for program in velmarrow jpeg2swf; do
    page=$SOURCE/packaging/man/$program.1
    [ -f "$page" ] || {
        fail "no manual page $page"
        continue
    }
    help=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$BUILD/bin/$program" --help 2>&1)
    [ $? -eq 0 ] || fail "$program --help fails: $help"
    mapfile -t options < <(options_of <<<"$help")
    ((${#options[@]} >= 2)) || fail "$program --help names no options: $help"

    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns about $program.1: $warnings"

    # The page as a reader sees it, and the part of it under OPTIONS.
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --no-hyphenation --no-justification -E UTF-8 -l "$page" 2>/dev/null | col -bx)
    section=$(awk '/^[A-Z][A-Z ]*$/ {inside = ($0 == "OPTIONS"); next} inside' <<<"$text")
    [ -n "$section" ] || fail "$program.1 has no OPTIONS section"
    for o in "${options[@]}"; do
        grep -qE -- "(^|[^A-Za-z0-9-])$o([^A-Za-z0-9-]|$)" <<<"$section" ||
            fail "$program --help names $o, but the OPTIONS of $program.1 do not"
    done
    echo "$program: ${#options[@]} options of --help in $program.1: ${options[*]}"
    for part in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$part" <<<"$text" || fail "$program.1 has no $part section"
    done
done

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "manual pages OK"
