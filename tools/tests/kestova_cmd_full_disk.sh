#!/usr/bin/env bash
# A data folder on a small tmpfs that a scan of 30,000 files fills, at a different point for each size: the
# waited-for scan ends failed with the engine's disk-full text; what the running program answered is what is
# stored; the stored record and the root agree with the stored nodes; an earlier scan is untouched; scans.db
# stays intact; and later starts, on the full disk and after it has grown, change nothing. Mounting needs root.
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
python3 - "$work/tree" "$work/small" <<'PY'
import os, sys
for d in range(60):
    folder = os.path.join(sys.argv[1], "folder-with-a-longer-name-%03d" % d)
    os.makedirs(folder)
    for f in range(500):
        with open(os.path.join(folder, "a-file-with-a-much-longer-name-than-most-%04d.data" % f), "wb") as out:
            out.write(b"x" * 1000)
os.makedirs(os.path.join(sys.argv[2], "inner"))
for name in ("one", "two", "inner/three"):
    with open(os.path.join(sys.argv[2], name), "wb") as out:
        out.write(b"y" * 10)
PY
request() { echo "{\"request\":{\"kind\":\"local\",\"root\":\"$1\"}}"; }
check() { python3 "$(dirname "$0")/full_disk_check.py" "$@"; }

for size in 280k 290k 400k 560k 720k 1m 1500k 2m 4m; do
  data="$work/data-$size"
  mkdir "$data"
  mount -t tmpfs -o "size=$size,mode=0700" tmpfs "$data"
  mounted=$data
  export KESTOVA_DATA_DIR="$data"
  timeout 300 "$cmd" --wait start_scan "$(request "$work/small")" >"$work/$size.small"
  check earlier "$data/scans.db" "$work/$size.small" >"$work/$size.earlier"
  timeout 300 "$cmd" --wait start_scan "$(request "$work/tree")" >"$work/$size.out"
  check final "$data/scans.db" "$work/$size.out" "$work/$size.earlier" "$size"
  timeout 60 "$cmd" list_scans '{}' >"$work/$size.list"
  check listed "$data/scans.db" "$work/$size.list" "$work/$size.out" "$work/$size.earlier" "$size"
  mount -o remount,size=8m "$data"
  timeout 60 "$cmd" list_scans '{}' >"$work/$size.list"
  check listed "$data/scans.db" "$work/$size.list" "$work/$size.out" "$work/$size.earlier" "$size"
  umount "$data"
  mounted=
done
echo "kestova-cmd full disk: ok"
