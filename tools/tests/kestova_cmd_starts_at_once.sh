#!/usr/bin/env bash
# Several consoles on one data folder start a scan at the same moment, round after round: exactly one runs,
# and every other is refused at once, by name. Each console is held by the preloaded gate library just
# before its start looks for a scan elsewhere, until the test has seen all of them there and lets them go
# together; the scan that runs is held at its walk's gate until the others have answered, so nothing here
# depends on how long a start or a scan takes.
set -euo pipefail
cmd=$1
gate_library=$2
consoles=${3:-4}
rounds=${4:-12}
source "$(dirname "$0")/consoles_at_once.sh"
mkdir -p "$work"/tree/d{0..4} "$work/tree/gate/inside"
export KESTOVA_DATA_DIR="$work/data"
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"
refusal='{"ok":false,"error":"A scan is already running in another Kestova process. Cancel it there before starting another."}'

for round in $(seq 1 "$rounds"); do
  go="$work/go.$round"
  pids=()
  for n in $(seq 1 "$consoles"); do
    KESTOVA_TEST_START_GATE="$go" KESTOVA_TEST_GATE="$work/open.$round" LD_PRELOAD="$gate_library" \
      "$cmd" --wait start_scan "$request" >"$work/answer.$round.$n" 2>&1 &
    pids+=($!)
  done
  wait_for_count "$go.*.ready" "$consoles"
  touch "$go"
  # Every console answers its start: the refused ones end, the one that runs holds its scan at the gate.
  for _ in $(seq 1 6000); do
    answered=0
    for n in $(seq 1 "$consoles"); do [ -s "$work/answer.$round.$n" ] && answered=$((answered + 1)); done
    [ "$answered" -eq "$consoles" ] && break
    sleep 0.01
  done
  ran=0
  for n in $(seq 1 "$consoles"); do
    first=$(head -n 1 "$work/answer.$round.$n")
    case "$first" in
      '{"ok":true,'*) ran=$((ran + 1)) ;;
      "$refusal") ;;
      *) echo "round $round, console $n answered: $first" >&2; exit 1 ;;
    esac
  done
  [ "$ran" -eq 1 ] || { echo "round $round: $ran scans ran side by side" >&2; exit 1; }
  touch "$work/open.$round"
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  pids=()
  for n in $(seq 1 "$consoles"); do
    if head -n 1 "$work/answer.$round.$n" | grep -q '^{"ok":true,'; then
      tail -n 1 "$work/answer.$round.$n" | grep -q '"status":"completed"' \
        || { echo "round $round: the scan that ran did not complete" >&2; exit 1; }
    fi
  done
done
echo "kestova-cmd starts at once: $rounds rounds of $consoles, one scan each: ok"
