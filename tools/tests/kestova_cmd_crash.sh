#!/usr/bin/env bash
# Crash safety through the real program: a long scan started by kestova-cmd is killed with SIGKILL after
# its first batch commit; the next set-up closes it as failed with the repair message, with its totals
# rebuilt from what was committed, and loses nothing that was committed.
set -euo pipefail
cmd=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
# Large enough that the scan is still running well after its first batch commit, which comes after 500 ms.
for d in range(200):
    folder = os.path.join(root, "d%03d" % d)
    os.makedirs(folder)
    for f in range(500):
        with open(os.path.join(folder, "f%04d" % f), "wb") as out:
            out.write(b"x" * (f % 7))
PY
export KESTOVA_DATA_DIR="$work/data"
db="$work/data/scans.db"

"$cmd" --wait start_scan "{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}" >"$work/scan.out" &
pid=$!
committed=0
for _ in $(seq 1 3000); do
  committed=$(sqlite3 "$db" "SELECT COUNT(*) FROM nodes" 2>/dev/null || echo 0)
  [ "${committed:-0}" -gt 1 ] && break
  sleep 0.01
done
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
status=$(sqlite3 "$db" "SELECT json_extract(info,'\$.status') FROM scans")
if [ "$status" != "scanning" ]; then
  echo "the scan was not interrupted in the middle (status $status)" >&2
  exit 1
fi
before=$(sqlite3 "$db" "SELECT COUNT(*) FROM nodes")

"$cmd" list_scans '{}' >"$work/list.out"
after=$(sqlite3 "$db" "SELECT COUNT(*) FROM nodes")
stored_bytes=$(sqlite3 "$db" "SELECT COALESCE(SUM(CAST(logical AS INTEGER)),0) FROM nodes WHERE kind<>'directory'")
stored_files=$(sqlite3 "$db" "SELECT COUNT(*) FROM nodes WHERE kind<>'directory'")
python3 - "$work/list.out" "$before" "$after" "$stored_bytes" "$stored_files" <<'PY'
import json, sys
listed = json.loads(open(sys.argv[1]).read())
before, after, stored_bytes, stored_files = (int(v) for v in sys.argv[2:])
assert after == before > 1, (before, after)
assert listed["ok"] and len(listed["value"]) == 1, listed
info = listed["value"][0]
assert info["status"] == "failed", info
assert info["error"] == ("The previous scan was interrupted when Kestova closed. "
                         "Start a new scan to refresh it."), info
assert info["logicalBytes"] == str(stored_bytes) and info["files"] == stored_files, (info, stored_bytes)
assert stored_files < 100000, stored_files
PY
echo "kestova-cmd crash safety: ok"
