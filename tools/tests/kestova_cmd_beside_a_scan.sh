#!/usr/bin/env bash
# Two processes on one data folder: a console start-up beside a scan that another console runs must leave
# that scan alone, while it runs and once it has finished; a scan whose process was killed (kill -9) is
# repaired by the next start that can write: one beside another process's held write lock carries on and
# answers it as ended; and a second scan beside a running one is refused at once. The running scan is held
# in the middle by the preloaded gate library (its walk waits at the folder "gate" until the test opens it),
# so nothing here depends on how long a scan takes.
set -euo pipefail
cmd=$1
gate_library=$2
work=$(mktemp -d)
pid=
holder=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$holder" ]; then kill -9 "$holder" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work"/tree/d{00..19} "$work/tree/gate/inside"
for folder in "$work"/tree/d*; do touch "$folder"/f{000..099}; done
export KESTOVA_DATA_DIR="$work/data"
db="$work/data/scans.db"
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"

source "$(dirname "$0")/held_scan.sh"

start_and_hold first "$request"
id=$scan_id
[ "$(stored_status "$id")" = scanning ]
[ "$(listed_status "$id")" = "scanning|None" ] || { echo "a start beside a live scan changed it" >&2; exit 1; }
[ "$(stored_status "$id")" = scanning ]

finish_held first 2000 22
[ "$(listed_status "$id")" = "completed|None" ] || { echo "a start after the scan rewrote it" >&2; exit 1; }

start_and_hold second "$request"
killed=$scan_id
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
[ "$(stored_status "$killed")" = scanning ]

# While another process holds the write lock (here a plain SQLite client, for longer than the busy time-out):
# a start carries on, leaves the killed scan for later and answers it as the repair will close it.
python3 - "$db" "$work/locked" "$work/unlock" <<'PY' &
import os, sqlite3, sys, time
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
connection.execute("BEGIN IMMEDIATE")
open(sys.argv[2], "w").close()
for _ in range(60000):
    if os.path.exists(sys.argv[3]):
        break
    time.sleep(0.01)
connection.execute("COMMIT")
PY
holder=$!
for _ in $(seq 1 6000); do
  [ -e "$work/locked" ] && break
  sleep 0.01
done
expected="failed|The previous scan was interrupted when Kestova closed. Start a new scan to refresh it."
[ "$(listed_status "$killed")" = "$expected" ] || { echo "the killed scan is not answered as ended" >&2; exit 1; }
[ "$(stored_status "$killed")" = scanning ]
touch "$work/unlock"
wait "$holder"

# Beside a scan of another process, held at its gate: a second scan is refused at once, by name.
start_and_hold third "$request"
live=$scan_id
refused=$(timeout 60 "$cmd" start_scan "$request" || true)
elsewhere="A scan is already running in another Kestova process. Cancel it there before starting another."
[ "$refused" = "{\"ok\":false,\"error\":\"$elsewhere\"}" ] \
  || { echo "a second scan beside a live one: $refused" >&2; exit 1; }
[ "$(stored_status "$live")" = scanning ]
finish_held third

[ "$(listed_status "$killed")" = "$expected" ] || { echo "the killed scan was not repaired" >&2; exit 1; }
[ "$(stored_status "$killed")" = failed ]
[ "$(stored_status "$id")" = completed ]
if ls "$work/data" | grep -q '^scan-.*\.lock$'; then echo "scan lock files were left behind" >&2; exit 1; fi
echo "kestova-cmd beside a scan: ok"
