#!/bin/sh
# The generated man pages have the sections a reader looks for, outside
# OPTIONS, and rampctl's help fits 80 columns in every form.
# Usage: ManPages.sh RAMPCTL PAGE...
set -eu
rampctl=$1
shift
fail() { echo "FAIL: $*" >&2; exit 1; }

for page; do
    [ -s "$page" ] || fail "no page $page"
    for section in '"EXIT STATUS"' ENVIRONMENT FILES EXAMPLES '"SEE ALSO"'; do
        grep -qx "\.SH $section" "$page" || fail "$(basename "$page") lacks .SH $section"
    done
    # Nothing of those sections ran into the options, as help2man files a
    # help text's last paragraphs under its last heading.
    options=$(sed -n '/^\.SH OPTIONS$/,/^\.SH /p' "$page")
    for stray in 'Exit status' 'Example' 'Needs:'; do
        ! echo "$options" | grep -q "$stray" || fail "$(basename "$page"): '$stray' under OPTIONS"
    done
    # "-h, --help", not "-h,--help".
    ! grep -q '\\-h,\\fB' "$page" || fail "$(basename "$page"): -h,--help without a space"
done

for words in --help --help-all "read --help" "ramp --help" "udev-rule --help"; do
    # shellcheck disable=SC2086
    wide=$("$rampctl" $words | awk 'length > 80 { n++ } END { print n + 0 }')
    [ "$wide" -eq 0 ] || fail "rampctl $words: $wide lines wider than 80 columns"
done
"$rampctl" ramp --help | grep -q '^  --tick HZ  *with --dry-run' || fail "ramp --help: --tick runs into its needs"
echo "man pages and help: passed"
