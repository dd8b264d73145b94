# Sourced by the console tests: start_and_hold NAME REQUEST starts a waited-for scan in the background, its
# walk held at the folder "gate" by the preloaded gate library until the file $work/NAME.open exists; it
# sets pid, and scan_id once the scan is stored. Needs cmd, gate_library and work.
start_and_hold() {
  KESTOVA_TEST_GATE="$work/$1.open" LD_PRELOAD="$gate_library" "$cmd" --wait start_scan "$2" >"$work/$1.out" &
  pid=$!
  for _ in $(seq 1 6000); do
    [ -s "$work/$1.out" ] && break
    sleep 0.01
  done
  scan_id=$(python3 -c 'import json,sys; print(json.loads(open(sys.argv[1]).readline())["value"]["id"])' "$work/$1.out")
}
