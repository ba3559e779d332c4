#!/bin/bash
# Whole-process start-up of the program's window against a bare dialog of the
# same size, in alternating pairs: medians of the time to the mapped window and
# to the end of its first drawing, and of the peak resident memory, each with
# its ratio to the bare dialog. On the display Qt is given (QT_QPA_PLATFORM);
# when none is, on a virtual X server if xvfb-run is there (bench/startup-xvfb),
# else offscreen, where start-up looks cheaper than on a real display.
set -eu
probe=${1:?usage: startup.sh path/to/startup_probe [pairs]}
pairs=${2:-15}
if [ -z "${QT_QPA_PLATFORM:-}" ] && command -v xvfb-run >/dev/null; then
    exec "$(dirname "$0")/startup-xvfb" "$probe" "$pairs"
fi
platform=${QT_QPA_PLATFORM:-offscreen}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One untimed pair first, so both start from warm file caches.
for w in form dialog; do QT_QPA_PLATFORM=$platform "$probe" $w >/dev/null 2>&1; done
for ((i = 0; i < pairs; i++)); do
    for w in form dialog; do
        # EPOCHREALTIME is read by the shell itself: no process between it and the start.
        t0=${EPOCHREALTIME/[.,]/}
        STARTUP_T0_US=$t0 QT_QPA_PLATFORM=$platform "$probe" $w 2>/dev/null >>"$tmp/$w"
    done
done

median() { cut -d' ' -f"$2" "$1" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
report() {
    local what=$1 column=$2 unit=$3 f d
    f=$(median "$tmp/form" "$column")
    d=$(median "$tmp/dialog" "$column")
    echo "StartUp $what ($platform, median of $pairs): form $f $unit, bare dialog $d $unit, $(ratio "$f" "$d")x"
}
report "to the mapped window" 1 us
report "to the first drawing" 2 us
report "peak memory" 3 KiB
