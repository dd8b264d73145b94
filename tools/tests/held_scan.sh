# Sourced by the console tests: start_and_hold NAME REQUEST starts a waited-for scan in the background, its
# walk held at the folder "gate" by the preloaded gate library until the file $work/NAME.open exists; it
# sets pid, and scan_id once the scan is stored. finish_held NAME [FILES DIRECTORIES] lets it go, waits for it
# and checks that it completed (with those counts, when given). stored_status ID reads a scan's status from
# $db; listed_status ID gives the status and error that a second process's start-up and list_scans answer.
# Needs cmd, gate_library and work (and db for the two looks).
start_and_hold() {
  KESTOVA_TEST_GATE="$work/$1.open" LD_PRELOAD="$gate_library" "$cmd" --wait start_scan "$2" >"$work/$1.out" &
  pid=$!
  for _ in $(seq 1 6000); do
    [ -s "$work/$1.out" ] && break
    sleep 0.01
  done
  scan_id=$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["value"]["id"])' "$work/$1.out")
}

finish_held() {
  touch "$work/$1.open"
  wait "$pid"
  pid=
  python3 - "$work/$1.out" "${@:2}" <<'PY'
import json, sys
final = json.loads(open(sys.argv[1]).read().splitlines()[-1])
assert final["ok"] and final["value"]["status"] == "completed", final
if len(sys.argv) == 4:
    assert [final["value"]["files"], final["value"]["directories"]] == [int(n) for n in sys.argv[2:]], final
PY
}

stored_status() { sqlite3 "$db" "SELECT json_extract(info,'\$.status') FROM scans WHERE id='$1'"; }

listed_status() {
  timeout 60 "$cmd" list_scans '{}' | python3 -c '
import json, sys
answer = json.loads(sys.stdin.read())
assert answer["ok"], answer
print(next(s["status"] + "|" + str(s["error"]) for s in answer["value"] if s["id"] == sys.argv[1]))' "$1"
}
