#!/bin/sh
# ridodi(3): man and lexgrog read it without a warning, every function of
# ridodi.h has its section saying the version it appeared in, and the
# page's example builds against the library and runs on the simulator.
# Usage: LibraryManPage.sh PAGE HEADER CC LIBRARY INCLUDE-DIR...
set -eu
page=$1 header=$2 cc=$3 library=$4
shift 4
fail() { echo "FAIL: $*" >&2; exit 1; }

lexgrog "$page" | grep -q ': "ridodi - ' || fail "lexgrog finds no NAME line: $(lexgrog "$page" 2>&1)"
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"

# The functions the header exports, each under a heading (alone or in a
# group) whose section says "Since".
functions=$(sed -n 's/^RIDODI_API [^(]*[ *]\([A-Za-z]*\)(.*/\1/p' "$header")
[ "$(echo "$functions" | wc -l)" -gt 20 ] || fail "read too few functions from $header: $functions"
for f in $functions; do
    section=$(awk -v f="$f" '
        /^\.SS / { inside = 0; n = split(substr($0, 5), names, /, /)
                   for (i = 1; i <= n; i++) if (names[i] == f) inside = 1 }
        /^\.S[HS] / && !/^\.SS / { inside = 0 }
        inside' "$page")
    [ -n "$section" ] || fail "no section for $f"
    echo "$section" | grep -q '^Since [0-9][0-9.]*[0-9]\.$' || fail "the section of $f does not say since when"
done

# The example, as a reader would copy it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -n '/^\.EX$/,/^\.EE$/p' "$page" | sed '1d;$d; s/\\e/\\/g' >"$work/example.c"
includes=""
for dir; do includes="$includes -I$dir"; done
# shellcheck disable=SC2086 # the compiler with its flags; one word per include folder
$cc -Wall -Werror $includes -o "$work/example" "$work/example.c" "$library" \
    -Wl,-rpath,"$(dirname "$library")" ||
    fail "the example does not build"
out=$(RIDODI_DEVICE=sim "$work/example") || fail "the example failed: $out"
[ "$out" = "status 0, 16 bytes" ] || fail "the example printed '$out'"
echo "ridodi(3): passed"
