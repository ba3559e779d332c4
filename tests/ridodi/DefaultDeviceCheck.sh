#!/bin/sh
# -DRIDODI_DEFAULT_DEVICE is judged at configure time by the library's own
# parser: what the library would refuse stops the configure with its message.
# Usage: DefaultDeviceCheck.sh CMAKE SOURCE_DIR
set -eu
cmake=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

configure() {
    "$cmake" -S "$source/tests/ridodi/default-device-check" -B "$work/build" \
        -DRAMPGEN_SOURCE_DIR="$source" -DSETTING="$1" >"$work/log" 2>&1
}
# What the parser found decides the udev rule and the metainfo's modalias:
# every USB form gives its ids, in lowercase.
while read -r good found; do
    configure "$good" || { cat "$work/log" >&2; fail "'$good' was refused"; }
    grep -qF -- "-- found: $found" "$work/log" ||
        { cat "$work/log" >&2; fail "'$good' was not found as $found"; }
done <<'TABLE'
sim                                'sim' '' ''
sim:lab                            'sim' '' ''
usb:1234:abcd                      'usb' '1234' 'abcd'
usb:1234:ABCD:serial@with:colons   'usb' '1234' 'abcd'
usb:1D50:6018@1-4.2                'usb' '1d50' '6018'
usb:1234:abcd@255-1.2.3.4.5.6.7    'usb' '1234' 'abcd'
TABLE
for bad in "usb:1234:abcd@300-1" "usb:1234:abcd@1-1.2.3.4.5.6.7.8" "usb:123:abcd" "simulator"; do
    ! configure "$bad" || fail "'$bad' configured"
    # CMake wraps its messages: the words, one blank between.
    tr -s ' \n' '  ' <"$work/log" | grep -qF "RIDODI_DEFAULT_DEVICE: '$bad' names no device; use sim," ||
        { cat "$work/log" >&2; fail "'$bad' was refused without the library's message"; }
done
echo "default device check: passed"
