#!/usr/bin/env bash
# A store that was closed cleanly (no -wal, no -shm), then a disk filled to its last byte: every start opens
# it read-only, lists, browses, searches, reads issues and exports to a disk with room, says that a dead
# scan's repair waits for space, and refuses a new scan with a message that the disk is full; scans.db and
# the data folder stay as they were. Once space is free, the next start is an ordinary one. Mounting needs
# root.
set -euo pipefail
cmd=$1
source "$(dirname "$0")/full_disk_setup.sh"
mkdir -p "$work/tree/inner"
printf 'hello' >"$work/tree/one.txt"
printf '12345678' >"$work/tree/inner/two.txt"
data="$work/data"
mkdir "$data"
mount -t tmpfs -o "size=4m,mode=0700" tmpfs "$data"
mounted=$data
export KESTOVA_DATA_DIR="$data"
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"
"$cmd" --wait start_scan "$request" >"$work/first.out"
"$cmd" --wait start_scan "$request" >"$work/second.out"
# A scan left "scanning" by a process that died, in a store that was then closed cleanly.
python3 - "$data/scans.db" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
info = json.loads(db.execute("SELECT info FROM scans ORDER BY started LIMIT 1").fetchone()[0])
info.update(id="deadbeef-0000-4000-8000-000000000000", status="scanning", startedAt="2000-01-01T00:00:00+00:00",
            finishedAt=None)
db.execute("INSERT INTO scans VALUES(?,?,?)", (info["id"], info["startedAt"], json.dumps(info)))
db.commit()
db.close()
PY
test ! -e "$data/scans.db-wal" && test ! -e "$data/scans.db-shm"
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null || true
dd if=/dev/zero of="$data/filler-tail" bs=1 2>/dev/null || true
before=$(cd "$data" && ls -l --time-style=+%s.%N && sha256sum scans.db)

id=$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).read().splitlines()[-1])["value"]["id"])' \
  "$work/second.out")
browse="{\"scanId\":\"$id\",\"nodeId\":0,\"search\":\"\",\"offset\":0,\"limit\":10,\"metric\":\"logical\"}"
search="{\"scanId\":\"$id\",\"nodeId\":0,\"search\":\"two\",\"offset\":0,\"limit\":10,\"metric\":\"logical\"}"
for round in 1 2; do
  "$cmd" list_scans '{}' get_scan "{\"scanId\":\"$id\"}" browse "$browse" browse "$search" \
    get_issues "{\"scanId\":\"$id\",\"offset\":0,\"limit\":10}" \
    export_scan "{\"scanId\":\"$id\",\"path\":\"$work/report-$round.json\"}" >"$work/read-$round.out" \
    || { echo "a start on the full disk failed: $(cat "$work/read-$round.out")" >&2; exit 1; }
  "$cmd" start_scan "$request" >"$work/refused-$round.out" 2>&1 || true
  python3 - "$work/read-$round.out" "$work/refused-$round.out" "$work/report-$round.json" "$id" <<'PY'
import json, sys
listed, scan, page, found, issues, exported = [json.loads(line) for line in open(sys.argv[1])]
for answer in (listed, scan, page, found, issues, exported):
    assert answer["ok"], answer
by_id = {s["id"]: s for s in listed["value"]}
assert len(by_id) == 3 and by_id[sys.argv[4]]["status"] == "completed", listed
dead = by_id["deadbeef-0000-4000-8000-000000000000"]
assert dead["status"] == "failed" and dead["error"] == (
    "The previous scan was interrupted when Kestova closed. Start a new scan to refresh it."
    " Its repair waits until the disk has free space again."), dead
assert scan["value"]["id"] == sys.argv[4], scan
assert sorted(c["name"] for c in page["value"]["children"]) == ["inner", "one.txt"], page
assert [c["name"] for c in found["value"]["children"]] == ["two.txt"], found
report = json.load(open(sys.argv[3]))
assert report["scanId"] == sys.argv[4] and len(report["nodes"]) == 4, report
refused = [json.loads(line) for line in open(sys.argv[2]) if line.startswith("{")]
assert refused and not refused[-1]["ok"] and refused[-1]["error"] == (
    "The disk is full, so Kestova opened your scans read-only and cannot store a new scan. Free some space, then "
    "start Kestova again to scan."), open(sys.argv[2]).read()
PY
done
after=$(cd "$data" && ls -l --time-style=+%s.%N && sha256sum scans.db)
[ "$before" = "$after" ] || { printf 'the full disk changed:\n%s\n---\n%s\n' "$before" "$after" >&2; exit 1; }

rm "$data/filler" "$data/filler-tail"
"$cmd" --wait start_scan "$request" >"$work/third.out"
"$cmd" list_scans '{}' >"$work/after.out"
python3 - "$work/third.out" "$work/after.out" "$data/scans.db" <<'PY'
import json, sqlite3, sys
final = json.loads(open(sys.argv[1]).read().splitlines()[-1])
assert final["ok"] and final["value"]["status"] == "completed", final
listed = json.loads(open(sys.argv[2]).read())["value"]
assert len(listed) == 4 and all(s["status"] in ("completed", "failed") for s in listed), listed
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[3], uri=True)
assert db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
dead = json.loads(db.execute("SELECT info FROM scans WHERE id='deadbeef-0000-4000-8000-000000000000'").fetchone()[0])
assert dead["status"] == "failed", dead
PY
umount "$data"
mounted=
echo "kestova-cmd read-only on a full disk: ok"
