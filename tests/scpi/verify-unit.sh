#!/bin/sh
# The shipped unit: systemd-analyze verify with its ExecStart pointing at the
# built rampctl and its man page where man finds it, then its exposure, which
# must rate 2.0 ("OK") or lower, and the man page's word on the service.
# Skipped (77) without systemd.
#   verify-unit.sh UNIT.in RAMPCTL MAN_PAGE
set -eu
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/man/man1"
cp "$3" "$work/man/man1/rampctl.1"
sed "s|@RAMPCTL_PATH@|$2|; s|@RAMPCTL_SETTINGS@|/etc/default/rampctl-serve|" "$1" \
    >"$work/rampctl-serve.service"
MANPATH="$work/man" SYSTEMD_LOG_LEVEL=notice systemd-analyze verify "$work/rampctl-serve.service"

report=$(systemd-analyze security --offline=true --no-pager "$work/rampctl-serve.service" 2>&1)
level=$(echo "$report" | sed -n 's/.*Overall exposure level for rampctl-serve.service: \([0-9.]*\).*/\1/p')
[ -n "$level" ] || { echo "$report"; echo "FAIL: no exposure level"; exit 1; }
if ! awk -v l="$level" 'BEGIN { exit !(l <= 2.0) }'; then
    echo "$report" | grep '✗'
    echo "FAIL: the unit's exposure is $level, more than 2.0"
    exit 1
fi
echo "exposure $level"

# The man page tells where the service, its settings and its log are.
page=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$3")
for told in rampctl-serve.service /etc/default/rampctl-serve "journalctl -u rampctl-serve"; do
    echo "$page" | grep -qF -- "$told" || { echo "FAIL: man rampctl does not name $told"; exit 1; }
done
