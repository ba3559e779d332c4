#!/bin/sh
# rampctl serve --announce seen by avahi-browse, in a network namespace of
# the test's own (only loopback, up with multicast on: no packet leaves), with
# a private D-Bus and an avahi-daemon there, and a private /run/avahi-daemon.
# Two servers of one name: the second takes Avahi's alternative. Without a
# daemon the server says so once and serves on. Skipped (77) where a
# namespace cannot be made or Avahi is not installed.
#   announce.sh RAMPCTL
set -eu
rampctl=$1
for tool in unshare avahi-daemon avahi-browse dbus-daemon ip; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
if [ -z "${ANNOUNCE_INSIDE:-}" ]; then
    unshare -n -m true 2>/dev/null || { echo "cannot make a network namespace here: skipped"; exit 77; }
    ANNOUNCE_INSIDE=1 exec unshare -n -m sh "$0" "$@"
fi

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ip link set lo up
ip link set lo multicast on
mkdir -p /run/avahi-daemon
mount -t tmpfs tmpfs /run/avahi-daemon

# Without a daemon: said once, served anyway.
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/none" "$rampctl" --device sim serve \
    --listen 127.0.0.1:5025 --announce 2>"$work/alone.log" &
alone=$!
pids="$pids $alone"
sleep 1
grep -q "not announced: Avahi is not running" "$work/alone.log" || fail "$(cat "$work/alone.log")"
kill -0 "$alone" || fail "the server stopped without Avahi"
kill "$alone"

cat >"$work/bus.conf" <<END
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
END
cat >"$work/avahi.conf" <<END
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
END
dbus-daemon --config-file="$work/bus.conf" --nofork --nopidfile 2>/dev/null &
pids="$pids $!"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
i=0
until [ -S "$work/bus" ]; do i=$((i + 1)); [ $i -lt 100 ] || fail "no D-Bus"; sleep 0.05; done
avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$work/avahi.conf" >"$work/avahi.log" 2>&1 &
pids="$pids $!"
i=0
until grep -q "Server startup complete" "$work/avahi.log"; do
    i=$((i + 1)); [ $i -lt 200 ] || fail "avahi-daemon: $(cat "$work/avahi.log")"; sleep 0.05
done

"$rampctl" --device sim serve --listen 127.0.0.1:5025 --announce 2>"$work/first.log" &
pids="$pids $!"
"$rampctl" --device sim serve --listen 127.0.0.1:5026 --announce 2>"$work/second.log" &
pids="$pids $!"
i=0
until grep -q "announced as" "$work/first.log" && grep -q "announced as" "$work/second.log"; do
    i=$((i + 1))
    [ $i -lt 200 ] || fail "not announced: $(cat "$work/first.log" "$work/second.log")"
    sleep 0.05
done
avahi-browse -rtp _scpi-raw._tcp >"$work/parsable" 2>&1 || true
cat "$work/parsable"
# The parsable form escapes a name's blanks and '#' as decimal \DDD.
sed 's/\\032/ /g; s/\\035/#/g' "$work/parsable" >"$work/browse"
host=$(hostname)
# =;lo;IPv4;rampgen sim on HOST;_scpi-raw._tcp;local;HOST.local;127.0.0.1;5025;"k=v" ...
for port in 5025 5026; do
    line=$(grep "^=.*;$port;" "$work/browse" | head -n 1)
    [ -n "$line" ] || fail "no service on port $port"
    for txt in '"Manufacturer=rampgen"' '"Model=RAMPGEN-3DAC"' '"SerialNumber=sim"' '"FirmwareVersion='; do
        case "$line" in *"$txt"*) ;; *) fail "port $port lacks $txt: $line" ;; esac
    done
done
grep -q "^=.*;rampgen sim on $host;_scpi-raw._tcp;.*;5025;" "$work/browse" ||
    grep -q "^=.*;rampgen sim on $host;_scpi-raw._tcp;.*;5026;" "$work/browse" ||
    fail "no 'rampgen sim on $host'"
grep -q "^=.*;rampgen sim on $host #2;_scpi-raw._tcp;" "$work/browse" ||
    fail "the clash was not resolved by Avahi's alternative name"
grep -q "is taken; announcing as 'rampgen sim on $host #2'" "$work/first.log" "$work/second.log" ||
    fail "the clash was not said"
echo "ok"
