#!/bin/sh
# Whole-process start-up of the program's window against a bare dialog of the
# same size, alternating runs: median wall time to the first paint, and peak
# resident memory, each with its ratio to the bare dialog.
set -eu
probe=${1:?usage: startup.sh path/to/startup_probe [runs]}
runs=${2:-15}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
i=0
while [ $i -lt "$runs" ]; do
    for w in form dialog; do
        start=$(date +%s%N)
        kib=$("$probe" $w 2>/dev/null)
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$tmp/$w.us"
        echo "$kib" >>"$tmp/$w.kib"
    done
    i=$((i + 1))
done
median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
fu=$(median "$tmp/form.us"); du=$(median "$tmp/dialog.us")
fk=$(median "$tmp/form.kib"); dk=$(median "$tmp/dialog.kib")
echo "StartUp (process, to first paint): form $fu us, bare dialog $du us, $(awk "BEGIN {printf \"%.2f\", $fu / $du}")x"
echo "StartUp peak memory: form $fk KiB, bare dialog $dk KiB, $(awk "BEGIN {printf \"%.2f\", $fk / $dk}")x"
