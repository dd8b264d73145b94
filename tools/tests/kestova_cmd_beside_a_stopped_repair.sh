#!/usr/bin/env bash
# A start beside another process stopped in the middle of its start-up repair (of a killed scan whose lock
# file is gone), the write lock held: the start's own start-up leaves the repair for later and its start is
# refused at once, saying that a repair is under way (there is no scan to cancel); neither waits out the
# busy time-out nor answers "database is locked". Once the stopped process is gone, the next start repairs
# the scan. The stop is the repairer's own, at a fixed point, and the killed scan is held at its gate before
# the kill, so nothing here depends on timing.
set -euo pipefail
cmd=$1
gate_library=$2
stopped_repair=$3
work=$(mktemp -d)
pid=
repairer=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$repairer" ]; then kill -9 "$repairer" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/tree/d{0..4} "$work/tree/gate/inside"
export KESTOVA_DATA_DIR="$work/data"
db="$work/data/scans.db"
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"
source "$(dirname "$0")/held_scan.sh"

start_and_hold killed "$request"
killed=$scan_id
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
rm -f "$work/data/scan-$killed.lock"

"$stopped_repair" "$db" &
repairer=$!
for _ in $(seq 1 6000); do
  [ "$(awk '{print $3}' "/proc/$repairer/stat" 2>/dev/null)" = T ] && break
  sleep 0.01
done
[ "$(awk '{print $3}' "/proc/$repairer/stat")" = T ] || { echo "the repairer did not stop" >&2; exit 1; }

began=$(date +%s.%N)
answer=$(timeout 60 "$cmd" start_scan "$request" 2>&1 || true)
ended=$(date +%s.%N)
repairing="Another Kestova process is repairing an interrupted scan. Try again in a moment."
[ "$answer" = "{\"ok\":false,\"error\":\"$repairing\"}" ] || { echo "a start beside a stopped repair: $answer" >&2; exit 1; }
[ "$(stored_status "$killed")" = scanning ]
awk -v from="$began" -v to="$ended" 'BEGIN { printf "a start beside a stopped repair answered in %.2f s\n", to - from }'

kill -9 "$repairer"
wait "$repairer" 2>/dev/null || true
repairer=
timeout 60 "$cmd" list_scans '{}' >/dev/null
[ "$(stored_status "$killed")" = failed ] || { echo "the killed scan was not repaired afterwards" >&2; exit 1; }
echo "kestova-cmd beside a stopped repair: ok"
