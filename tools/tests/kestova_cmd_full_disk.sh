#!/usr/bin/env bash
# A data folder on a small tmpfs that a scan of 30,000 files fills, at a different point for each size: the
# waited-for scan ends failed with the engine's disk-full text; what the running program answered is what is
# stored; the stored record and the root agree with the stored nodes; an earlier scan is untouched; scans.db
# stays intact; and later starts, on the full disk and after it has grown, change nothing. Then a scan that
# died on a disk that filled after it: a start carries on and answers it as ended, and the first start that
# can write repairs it. Mounting needs root.
set -euo pipefail
cmd=$1
gate_library=$2
source "$(dirname "$0")/full_disk_setup.sh"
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
source "$(dirname "$0")/held_scan.sh"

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

# A scan killed in the middle (held at its gate folder, so it is surely mid-way), then the disk filled up.
mkdir -p "$work/gated/gate/inside"
cp -r "$work/small" "$work/gated/before"
data="$work/data-dead"
mkdir "$data"
mount -t tmpfs -o "size=4m,mode=0700" tmpfs "$data"
mounted=$data
export KESTOVA_DATA_DIR="$data"
start_and_hold dead "$(request "$work/gated")"
dead=$scan_id
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=
# As from a scan that died while writing its ending, after it had given its reserve back and its lock file
# had gone: a start clears a lock file that no live scan holds, and the page that frees could let the repair
# through, depending on how many commits the killed scan made.
rm -f "$data/scan-$dead.reserve" "$data/scan-$dead.lock"
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null || true
check dead "$data/scans.db" "$dead" scanning
timeout 60 "$cmd" list_scans '{}' get_scan "{\"scanId\":\"$dead\"}" >"$work/dead.list" \
  || { echo "a start on the full disk failed: $(cat "$work/dead.list")" >&2; exit 1; }
check answered "$work/dead.list" "$dead"
check dead "$data/scans.db" "$dead" scanning
rm "$data/filler"
timeout 60 "$cmd" list_scans '{}' >"$work/dead.list"
check dead "$data/scans.db" "$dead" failed
umount "$data"
mounted=
echo "kestova-cmd full disk: ok"
