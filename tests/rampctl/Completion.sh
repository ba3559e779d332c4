#!/bin/bash
# rampctl's bash completion, sourced into bash and asked about partial
# lines as bash asks: COMP_LINE and COMP_POINT, answers in COMPREPLY.
# Usage: Completion.sh COMPLETION RAMPCTL [USB_HOST]
# With USB_HOST (build/rampgen_usb_host), it runs again beside the two
# emulated devices, whose settings hold the colons bash splits words at.
set -u
completion=$1 rampctl=$2 host=${3:-}
failed=0
# A runtime folder of its own, so that only the named simulators made here are offered.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

# What bash would offer for the line, sorted, one blank between.
offers() {
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _rampctl
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
check() {
    local got
    got=$(offers "$1")
    if [[ $got != "$2" ]]; then
        echo "FAIL: '$1' offers '$got', not '$2'" >&2
        failed=1
    fi
}

# shellcheck source=/dev/null
source "$completion"
complete -p rampctl >/dev/null || { echo "FAIL: no completion registered for rampctl" >&2; exit 1; }

check "$rampctl st" "start stop"
check "$rampctl ramp --d" "--dac --device --down --dry-run"
check "$rampctl --device s" "sim"
check "$rampctl --device=s" "sim"
check "$rampctl --json --device sim r" "ramp range read"
check "$rampctl --device sim stop " "0 1 2 all"
check "$rampctl udev-rule 1234:abcd --i" "--install"
check "$rampctl read --l" "--length"
check "$rampctl read --index " ""
"$rampctl" --device sim:lab tick 1000 || failed=1
check "$rampctl --device s" "sim sim:lab"

# File names are completed as such, so bash quotes "file one.svg" and ends a
# folder with "/". compopt works only inside bash's own completion: stood in
# for, noting what it was asked (offers runs in a subshell).
here=$(mktemp -d)
# shellcheck disable=SC2317 # called by the completion function, not here
compopt() { echo "$*" >>"$here/compopt"; }
touch "$here/file one.svg"
check "$rampctl ramp --dry-run --plot $here/fi" "$here/file one.svg"
grep -qx -- "-o filenames" "$here/compopt" 2>/dev/null ||
    { echo "FAIL: --plot completes without -o filenames" >&2; failed=1; }
rm -f "$here/compopt"
check "$rampctl --device s" "sim sim:lab"
[[ ! -e $here/compopt ]] || { echo "FAIL: a device setting completed as a file name" >&2; failed=1; }
rm -rf "$here"
unset -f compopt

# Every long option --help-all lists, the program's and each command's: the
# completion's lists are written by hand, and must not fall behind.
help=$("$rampctl" --help-all)
section() { awk -v head="$1" '$0 == head { on = 1; next } on && /^$/ { exit } on' <<<"$help"; }
long_options() { sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p'; }
global=$(section "Options:" | long_options)
commands=$(section "Commands:" | awk '/^  [a-z]/ { print $1 }')
check "$rampctl " "$(echo "$commands" | sort | tr '\n' ' ' | sed 's/ $//')"
for command in $commands; do
    expected=$({ echo "$global"; section "Arguments of $command:" | long_options; } | sort | tr '\n' ' ')
    check "$rampctl $command --" "${expected% }"
done

if [[ -n $host ]]; then
    # Under AddressSanitizer, rampctl beside the emulated devices has umockdev's
    # preload library loaded ahead of the sanitizer's runtime: let it be.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0"
    # A setting with colons: bash replaces only what follows the last one.
    # shellcheck disable=SC2016
    out=$("$host" bash -c '
        source "$0"
        COMP_LINE="$1 --device usb:1d50:6018@1-4."; COMP_POINT=${#COMP_LINE}; _rampctl
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
        COMP_LINE="$1 udev-rule 1d"; COMP_POINT=${#COMP_LINE}; _rampctl
        printf "%s\n" "${COMPREPLY[@]}" | sort -u | tr "\n" " "' "$completion" "$rampctl")
    if [[ $out != "6018@1-4.1 6018@1-4.2 1d50:6018 " ]]; then
        echo "FAIL: beside the emulated devices: '$out'" >&2
        failed=1
    fi
fi
[[ $failed -eq 0 ]] && echo "completion: passed"
exit $failed
