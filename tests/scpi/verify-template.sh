#!/bin/sh
# The template unit as an instance, rampctl-serve@bench: systemd-analyze
# verify with its ExecStart pointing at the built rampctl and its man page
# where man finds it, then its exposure, which must stay at 2.0 or below.
# Skipped (77) without systemd.
#   verify-template.sh UNIT.in RAMPCTL MAN_PAGE
set -eu
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$3" "$work/man/man1/rampctl.1"
unit="$work/rampctl-serve@bench.service"
sed "s|@RAMPCTL_PATH@|$2|" "$1" >"$unit"
MANPATH="$work/man" SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$unit"
exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
echo "exposure: $exposure"
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'
