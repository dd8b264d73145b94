#!/usr/bin/env bash
# A console's start-up on a new data folder while the first start-up there is still making the schema,
# which then at once begins a scan and keeps the write lock: the late start-up had to wait for the lock
# while the schema was not all there, and once it is, it never waits for the scan's lock but sets up at
# once. The first start-up is held_schema, held at its two points; the late console is held by the
# preloaded gate library at its first wait for the lock until the first one writes again, so nothing here
# depends on timing. Without the fix the late start-up waits out the busy time-out and fails.
set -euo pipefail
cmd=$1
gate_library=$2
held_schema=$3
source "$(dirname "$0")/consoles_at_once.sh"
mkdir -m 700 "$work/data"
gate="$work/gate"

"$held_schema" "$work/data/scans.db" "$gate" &
pids+=($!)
wait_for_count "$gate.made" 1
KESTOVA_DATA_DIR="$work/data" KESTOVA_TEST_SLEEP_GATE="$work/sleep" LD_PRELOAD="$gate_library" \
  "$cmd" list_scans '{}' >"$work/answer" 2>&1 &
console=$!
pids+=("$console")
wait_for_count "$work/sleep.*.ready" 1
touch "$gate.commit"
wait_for_count "$gate.writing" 1
touch "$work/sleep"
wait "$console" || true
answer=$(head -n 1 "$work/answer")
[ "$answer" = '{"ok":true,"value":[]}' ] || { echo "a start-up beside a new scan answered: $answer" >&2; exit 1; }
echo "kestova-cmd set-up beside a new scan: ok"
