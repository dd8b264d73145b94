#!/usr/bin/env bash
# Several consoles start up at the same moment on a data folder that does not exist yet, round after round,
# each round on a new one: every one sets the store up and answers. Each console is held by the preloaded
# gate library at its first mkdir (the making of the data folder, before the store is opened) until the
# test has seen all of them there and lets them go together, so nothing here depends on how long a
# start-up takes.
set -euo pipefail
cmd=$1
gate_library=$2
consoles=${3:-8}
rounds=${4:-25}
source "$(dirname "$0")/consoles_at_once.sh"

failed=0
for round in $(seq 1 "$rounds"); do
  go="$work/go.$round"
  pids=()
  for n in $(seq 1 "$consoles"); do
    KESTOVA_DATA_DIR="$work/data.$round" KESTOVA_TEST_SETUP_GATE="$go" LD_PRELOAD="$gate_library" \
      "$cmd" list_scans '{}' >"$work/answer.$round.$n" 2>&1 &
    pids+=($!)
  done
  wait_for_count "$go.*.ready" "$consoles"
  touch "$go"
  for pid in "${pids[@]}"; do wait "$pid" || true; done
  pids=()
  for n in $(seq 1 "$consoles"); do
    answer=$(head -n 1 "$work/answer.$round.$n")
    if [ "$answer" != '{"ok":true,"value":[]}' ]; then
      echo "round $round, console $n answered: $answer" >&2
      failed=$((failed + 1))
    fi
  done
done
[ "$failed" -eq 0 ] || { echo "$failed of $((rounds * consoles)) first start-ups failed" >&2; exit 1; }
echo "kestova-cmd first start-ups at once: $rounds rounds of $consoles, every one answered: ok"
