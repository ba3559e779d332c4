#!/bin/sh
# rampctl udev-rule --install against a temporary rules folder and a stand-in
# udevadm that notes its arguments one line a call.
# Usage: UdevInstall.sh RAMPCTL
set -eu
rampctl=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cat >"$work/udevadm" <<STUB
#!/bin/sh
echo "\$*" >>"$work/calls"
exit \${UDEVADM_EXIT:-0}
STUB
chmod 755 "$work/udevadm"
export RAMPCTL_UDEV_RULES_DIR="$work/rules" RAMPCTL_UDEVADM="$work/udevadm"
rule_file="$work/rules/70-ridodi-1234-abcd.rules"

if [ "$(id -u)" -eq 0 ]; then
    # Ids in any case give the lowercase file name udev's own ids use; the
    # option may follow the ids. A umask that would hide the rule from udev
    # does not apply: rules are world-readable.
    out=$(umask 077 && "$rampctl" udev-rule 1234:ABCD --install) || fail "install exited $?"
    [ "$out" = "wrote $rule_file; udev's rules reloaded and devices 1234:abcd triggered: they may be opened now" ] ||
        fail "install said: $out"
    [ "$(stat -c %a "$rule_file")" = 644 ] || fail "the rule's mode is $(stat -c %a "$rule_file")"
    [ "$(grep -v '^#' "$rule_file")" = "$("$rampctl" udev-rule 1234:abcd)" ] ||
        fail "the file holds another rule than udev-rule prints: $(cat "$rule_file")"
    # Only these ids are triggered: the rest of the machine's devices keep their state.
    expected="control --reload-rules
trigger --action=change --subsystem-match=usb --attr-match=idVendor=1234 --attr-match=idProduct=abcd"
    [ "$(cat "$work/calls")" = "$expected" ] || fail "udevadm was called with: $(cat "$work/calls")"
    # The advice names the very file --install writes.
    "$rampctl" --json udev-rule 1234:abcd | grep -q 'rules.d/70-ridodi-1234-abcd.rules\\n' ||
        fail "the advice names another file"

    # Again over the file: replaced whole, with no temporary file left beside it.
    echo "stale" >"$rule_file"
    "$rampctl" udev-rule --install 1234:abcd >/dev/null || fail "a second install exited $?"
    grep -q uaccess "$rule_file" || fail "the second install left $(cat "$rule_file")"
    [ "$(ls -A "$work/rules")" = 70-ridodi-1234-abcd.rules ] || fail "left behind: $(ls -A "$work/rules")"

    # udevadm failing is a failure, and says what was done before it.
    rm -f "$work/calls"
    status=0
    err=$(UDEVADM_EXIT=3 "$rampctl" udev-rule --install 1234:abcd 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "a failing udevadm gave exit $status"
    [ "$err" = "wrote $rule_file, but '$work/udevadm control --reload-rules' failed with exit status 3" ] ||
        fail "a failing udevadm said: $err"
    rm -rf "$work/rules" "$work/calls"

    # Not root: nobody, when the machine can drop to it.
    if command -v setpriv >/dev/null; then
        chmod 755 "$work"
        as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
    else
        echo "skipped: the refusal without root (no setpriv)"
        exit 0
    fi
else
    as_user=""
fi

status=0
err=$($as_user "$rampctl" udev-rule --install 1234:ABCD 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "without root the install exited $status"
[ "$err" = "installing a udev rule needs root; run:
  sudo $rampctl udev-rule --install 1234:abcd" ] || fail "without root it said: $err"
{ [ ! -e "$work/rules" ] && [ ! -e "$work/calls" ]; } || fail "without root something was written or run"

# The line to paste is shell-quoted: run from a folder whose name a shell
# would split or expand, it still names that very program.
odd="$work/dir with space;\$(touch pwned)'s"
mkdir "$odd"
ln -s "$(readlink -f "$rampctl")" "$odd/rampctl"
err=$(cd "$work" && $as_user "$odd/rampctl" udev-rule --install 1234:abcd 2>&1 >/dev/null) || true
line=$(printf '%s\n' "$err" | sed -n 's/^  sudo //p')
eval "set -- $line"
if ! { [ "$1" = "$odd/rampctl" ] && [ "$2" = udev-rule ] && [ $# -eq 4 ]; }; then
    fail "the sudo line does not name the program: $err"
fi
[ ! -e "$work/pwned" ] || fail "the sudo line ran a command"

# Malformed ids are a usage error before anything is done.
status=0
"$rampctl" udev-rule --install 1234:abc >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "malformed ids gave exit $status"
[ ! -e "$work/rules" ] || fail "malformed ids wrote a rule"
echo "udev-rule --install: passed"
