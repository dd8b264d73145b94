#!/usr/bin/env bash
# Scans one tree with two builds of kestova-cmd, each into a fresh data folder, and compares what they
# stored: the `sqlite3 .dump` of both, with the scan's id and its start and end times replaced.
#   bench/compare_stored_scans.sh OLD_KESTOVA_CMD NEW_KESTOVA_CMD TREE
# With AS_USER set, both scans run as that user (so that unreadable folders give issues); TREE must then be
# readable to it where meant to be. Prints the number of rows compared and exits 1 on any difference.
set -euo pipefail
old=$1 new=$2 tree=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
run=()
if [[ -n "${AS_USER:-}" ]]; then run=(runuser -u "$AS_USER" --); fi

dump() {
  local cmd=$1 name=$2
  # The program refuses a data folder that others may write to, so it is the scanning user's own.
  mkdir -m 700 "$work/$name"
  if [[ -n "${AS_USER:-}" ]]; then chown "$AS_USER" "$work/$name"; fi
  KESTOVA_DATA_DIR="$work/$name" "${run[@]}" "$cmd" --wait start_scan \
    "{\"request\":{\"kind\":\"local\",\"root\":\"$tree\"}}" | tail -1 | grep -q '"status":"completed"'
  local id
  id=$(sqlite3 "$work/$name/scans.db" "SELECT id FROM scans")
  sqlite3 "$work/$name/scans.db" .dump | sed -e "s/$id/SCAN-ID/g" \
    -e 's/"\(startedAt\|finishedAt\)":"[^"]*"/"\1":"TIME"/g' \
    -e "s/'SCAN-ID','[^']*'/'SCAN-ID','TIME'/" >"$work/$name.sql"
}

dump "$old" old
dump "$new" new
echo "$(grep -c '^INSERT' "$work/old.sql") rows in the first dump, $(grep -c '^INSERT' "$work/new.sql") in the second"
diff -q "$work/old.sql" "$work/new.sql" >/dev/null || { diff "$work/old.sql" "$work/new.sql" | head -20; exit 1; }
echo "identical"
