#!/bin/sh
# systemd-analyze verify on the shipped unit, its ExecStart pointing at the
# built rampctl and its man page where man finds it. Skipped (77) without systemd.
#   verify-unit.sh UNIT.in RAMPCTL MAN_PAGE
set -eu
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$3" "$work/man/man1/rampctl.1"
sed "s|@RAMPCTL_PATH@|$2|" "$1" >"$work/rampctl-serve.service"
MANPATH="$work/man" SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$work/rampctl-serve.service"
