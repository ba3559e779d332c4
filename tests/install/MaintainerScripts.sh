#!/bin/sh
# rampctl's maintainer scripts with a running udev (a /run/udev of their own,
# in a mount namespace) and stand-ins for dpkg-query, udevadm and
# systemd-sysusers that note their calls: a shipped rule is reloaded and only
# its ids are triggered; no rule, no call; the service's user comes from its
# sysusers.d file; removing the package reloads the rules.
# Usage: MaintainerScripts.sh SOURCE_DIR   (needs root for the namespace; else skipped, 77)
set -eu
source=$1
if [ -z "${IN_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null; then
        echo "skipped: needs root and unshare"
        exit 77
    fi
    IN_NAMESPACE=1 exec unshare -m sh "$0" "$@"
fi
mount -t tmpfs rampgen-test-run /run
mkdir /run/udev
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/lib/udev/rules.d"
sed -e 's/@RIDODI_UDEV_VENDOR@/1234/g' -e 's/@RIDODI_UDEV_PRODUCT@/abcd/g' \
    "$source/ridodi/70-ridodi.rules.in" >"$work/lib/udev/rules.d/70-ridodi.rules"
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
echo /usr/bin/rampctl
[ -z "\${SHIPS_RULE:-}" ] || echo "$work/lib/udev/rules.d/70-ridodi.rules"
STUB
cat >"$work/bin/udevadm" <<STUB
#!/bin/sh
echo "\$*" >>"$work/calls"
STUB
cat >"$work/bin/systemd-sysusers" <<STUB
#!/bin/sh
echo "\$*" >>"$work/sysusers"
STUB
chmod 755 "$work/bin/dpkg-query" "$work/bin/udevadm" "$work/bin/systemd-sysusers"
export PATH="$work/bin:$PATH"

calls() { cat "$work/calls" 2>/dev/null || true; rm -f "$work/calls"; }

SHIPS_RULE=yes sh "$source/debian/rampctl.postinst" configure
[ "$(calls)" = "control --reload-rules
trigger --action=change --subsystem-match=usb --attr-match=idVendor=1234 --attr-match=idProduct=abcd" ] ||
    fail "postinst with a rule"
sh "$source/debian/rampctl.postinst" configure
[ -z "$(calls)" ] || fail "postinst without a rule called udevadm"
[ "$(cat "$work/sysusers")" = "rampctl.conf
rampctl.conf" ] || fail "postinst did not make the user from rampctl.conf: $(cat "$work/sysusers")"
sh "$source/debian/rampctl.postrm" remove
[ "$(calls)" = "control --reload-rules" ] || fail "postrm remove"
sh "$source/debian/rampctl.postrm" upgrade
[ -z "$(calls)" ] || fail "postrm upgrade called udevadm"
echo "maintainer scripts: passed"
