#!/usr/bin/env bash
# A scan's lock file is only a claim while its holder lives: another process may remove it or put something
# else in its place. A live scan whose lock entry is removed, or replaced by a FIFO, a folder, a link to the
# moved file or a copy of it, is still left alone by every other console's start-up (not repaired, its
# reserve kept), is still listed as scanning and still refuses a second scan; it then completes. A scan whose
# process was killed is repaired by the next start-up whatever became of its lock entry. Each scan is held
# at its walk's gate by the preloaded gate library, so nothing here depends on timing.
set -euo pipefail
cmd=$1
gate_library=$2
source "$(dirname "$0")/consoles_at_once.sh"
mkdir -p "$work"/tree/d{0..4} "$work/tree/gate/inside"
touch "$work"/tree/d0/f{0..9}
export KESTOVA_DATA_DIR="$work/data"
db="$work/data/scans.db"
request="{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}"
elsewhere="A scan is already running in another Kestova process. Cancel it there before starting another."
interrupted="The previous scan was interrupted when Kestova closed. Start a new scan to refresh it."
tamper() {  # HOW LOCK_PATH
  case "$1" in
    removed) rm -f "$2" ;;
    fifo) rm -f "$2" && mkfifo "$2" ;;
    folder) rm -f "$2" && mkdir "$2" ;;
    link) mv "$2" "$2.moved" && ln -s "$2.moved" "$2" ;;
    copy) cp "$2" "$2.copy" && rm -f "$2" && mv "$2.copy" "$2" ;;
  esac
}
source "$(dirname "$0")/held_scan.sh"

for how in removed fifo folder link copy; do
  start_and_hold "live-$how" "$request"
  pids+=("$pid")
  lock="$work/data/scan-$scan_id.lock"
  reserve="$work/data/scan-$scan_id.reserve"
  [ -e "$reserve" ] || { echo "$how: the held scan keeps no reserve" >&2; exit 1; }
  tamper "$how" "$lock"
  [ "$(listed_status "$scan_id")" = "scanning|None" ] || { echo "$how: a live scan was taken for dead" >&2; exit 1; }
  [ "$(stored_status "$scan_id")" = scanning ] || { echo "$how: a live scan was repaired" >&2; exit 1; }
  [ -e "$reserve" ] || { echo "$how: a live scan's reserve was deleted" >&2; exit 1; }
  refused=$(timeout 60 "$cmd" start_scan "$request" || true)
  [ "$refused" = "{\"ok\":false,\"error\":\"$elsewhere\"}" ] || { echo "$how: a second scan: $refused" >&2; exit 1; }
  finish_held "live-$how" 10 7
  pids=()
  rm -rf "$lock" "$lock.moved"
done

for how in removed fifo folder link; do
  start_and_hold "killed-$how" "$request"
  pids+=("$pid")
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  pids=()
  tamper "$how" "$work/data/scan-$scan_id.lock"
  [ "$(listed_status "$scan_id")" = "failed|$interrupted" ] || { echo "$how: a killed scan was not repaired" >&2; exit 1; }
  [ "$(stored_status "$scan_id")" = failed ]
  rm -rf "$work/data/scan-$scan_id.lock.moved"
done
echo "kestova-cmd beside a tampered lock: ok"
