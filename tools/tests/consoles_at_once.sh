# Sourced by the suites that start several consoles at the same moment: a work folder, the consoles' pids
# in `pids` (killed by PID when the suite ends), and the wait for the gate library's ready files.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

wait_for_count() {  # PATTERN COUNT: waits (at most a minute) until COUNT files match PATTERN
  for _ in $(seq 1 6000); do
    [ "$(compgen -G "$1" | wc -l)" -ge "$2" ] && return 0
    sleep 0.01
  done
  echo "timed out waiting for $2 of $1" >&2
  return 1
}
