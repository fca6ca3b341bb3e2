#!/usr/bin/env bash
# The systemd unit of vorna-rank: valid as systemd reads it (with the built program in place of
# the installed one), and sandboxed to a low exposure as `systemd-analyze security` rates it.
#   tests/rank/unit.sh UNIT PROGRAM
set -euo pipefail
unit=$1
program=$2
command -v systemd-analyze > /dev/null || { echo "no systemd-analyze: skipped"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorna-rank-unit-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# The unit's name is the file's: the copy keeps it.
sed "s|/usr/bin/vorna-rank|$program|" "$unit" > "$scratch/vorna-rank.service"
grep -q "^ExecStart=$program " "$scratch/vorna-rank.service"
# It listens on the loopback for the proxy in front: without --behind-proxy every player would
# be the proxy's address, and all would share one address's sends a minute.
if ! grep -q "^ExecStart=.* --listen 127\.0\.0\.1:[0-9]* .*--behind-proxy" "$scratch/vorna-rank.service"; then
    echo "FAILED: the unit listens for a proxy without --behind-proxy"
    exit 1
fi

if ! systemd-analyze verify "$scratch/vorna-rank.service" > "$scratch/verify.log" 2>&1; then
    cat "$scratch/verify.log"
    echo "FAILED: systemd-analyze verify"
    exit 1
fi
# A warning is a fault too.
if [ -s "$scratch/verify.log" ]; then
    cat "$scratch/verify.log"
    echo "FAILED: systemd-analyze verify has something to say"
    exit 1
fi

systemd-analyze security --offline=true --no-pager "$scratch/vorna-rank.service" \
    > "$scratch/security.log" 2>&1 || true
level=$(sed -n 's/.*Overall exposure level for vorna-rank.service: \([0-9.]*\).*/\1/p' \
    "$scratch/security.log")
if [ -z "$level" ]; then
    cat "$scratch/security.log"
    echo "FAILED: no exposure level"
    exit 1
fi
echo "exposure $level"
# 10 is a service with no sandbox; below 2 systemd calls it OK, and this unit is at 1.2.
if ! awk -v level="$level" 'BEGIN { exit !(level <= 1.5) }'; then
    grep '✗' "$scratch/security.log" || true
    echo "FAILED: exposure $level is above 1.5"
    exit 1
fi
# What the sandbox is made of, each as it must be.
for line in DynamicUser=yes StateDirectory=vorna-rank ProtectSystem=strict ProtectHome=yes \
    PrivateTmp=yes NoNewPrivileges=yes MemoryDenyWriteExecute=yes CapabilityBoundingSet= \
    'RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX' SystemCallFilter=@system-service; do
    grep -qxF "$line" "$unit" || { echo "FAILED: the unit lacks $line"; exit 1; }
done
echo "passed"
