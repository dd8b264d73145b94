#!/usr/bin/env bash
# kestova-cmd end to end: the set-up hook on a fresh data folder, a local scan waited for, then the stored
# scan listed and its root browsed by a second run of the program.
set -euo pipefail
cmd=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/a/b"
printf 'hello' >"$work/tree/a/one.txt"
printf '12345678' >"$work/tree/a/b/two.txt"
export KESTOVA_DATA_DIR="$work/data"

"$cmd" --wait start_scan "{\"request\":{\"kind\":\"local\",\"root\":\"$work/tree\"}}" >"$work/scan.out"
python3 - "$work/scan.out" <<'PY'
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1])]
assert len(lines) == 2, lines
started, final = lines
assert started["ok"] and started["value"]["status"] == "scanning", started
info = final["value"]
assert final["ok"] and info["status"] == "completed", final
assert info["files"] == 2 and info["directories"] == 2 and info["logicalBytes"] == "13", info
assert info["rootName"] == "tree" and info["error"] is None, info
open(sys.argv[1] + ".id", "w").write(info["id"])
PY
id=$(cat "$work/scan.out.id")

browse="{\"scanId\":\"$id\",\"nodeId\":0,\"search\":\"\",\"offset\":0,\"limit\":10,\"metric\":\"logical\"}"
"$cmd" list_scans '{}' browse "$browse" >"$work/read.out"
python3 - "$work/read.out" "$id" <<'PY'
import json, sys
scans, page = [json.loads(line) for line in open(sys.argv[1])]
assert scans["ok"] and [s["id"] for s in scans["value"]] == [sys.argv[2]], scans
assert page["ok"] and page["value"]["totalChildren"] == 1, page
assert page["value"]["children"][0]["name"] == "a", page
PY

# An unknown name is answered with the not-found error and a failing exit code.
if "$cmd" get_scans '{}' >"$work/unknown.out"; then
  echo "an unknown command succeeded" >&2
  exit 1
fi
grep -q '"ok":false' "$work/unknown.out"
echo "kestova-cmd local scan: ok"
