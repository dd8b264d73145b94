# Sourced by the console tests: start_and_hold NAME REQUEST starts a waited-for scan in the background, its
# walk held at the folder "gate" by the preloaded gate library until the file $work/NAME.open exists; it
# sets pid, and scan_id once the scan is stored. finish_held NAME [FILES DIRECTORIES] lets it go, waits for it
# and checks that it completed (with those counts, when given). Needs cmd, gate_library and work.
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
