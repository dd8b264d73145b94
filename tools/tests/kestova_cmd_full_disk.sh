#!/usr/bin/env bash
# A data folder on a small tmpfs that fills during a scan: the waited-for scan ends failed with the engine's
# disk-full text, whatever the size, and scans.db stays intact. Mounting needs root.
set -euo pipefail
cmd=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small tmpfs for a full disk needs root"
  exit 77
fi
work=$(mktemp -d)
mounted=
cleanup() {
  if [ -n "$mounted" ]; then umount "$mounted" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
python3 - "$work/tree" <<'PY'
import os, sys
for d in range(60):
    folder = os.path.join(sys.argv[1], "folder-%03d" % d)
    os.makedirs(folder)
    for f in range(500):
        open(os.path.join(folder, "a-file-with-a-longer-name-%04d" % f), "wb").close()
PY
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"
for size in 200k 400k 1m 4m; do
  data="$work/data-$size"
  mkdir "$data"
  mount -t tmpfs -o "size=$size,mode=0700" tmpfs "$data"
  mounted=$data
  KESTOVA_DATA_DIR="$data" timeout 300 "$cmd" --wait start_scan "$request" >"$work/$size.out"
  python3 - "$work/$size.out" "$size" <<'PY'
import json, sys
final = json.loads(open(sys.argv[1]).read().splitlines()[-1])
assert final["ok"], (sys.argv[2], final)
assert final["value"]["status"] == "failed", (sys.argv[2], final["value"]["status"])
assert final["value"]["error"] == "database or disk is full", (sys.argv[2], final["value"]["error"])
PY
  [ "$(sqlite3 "$data/scans.db" "PRAGMA integrity_check")" = ok ] || { echo "$size: scans.db is damaged" >&2; exit 1; }
  umount "$data"
  mounted=
done
echo "kestova-cmd full disk: ok"
