#!/usr/bin/env bash
# Which targets scripts/run and scripts/test build: run builds the program and its icons only, so a first window
# does not wait for every test and benchmark; test builds everything. Runs copies of the scripts against a cmake
# and ctest that only note their arguments, and a stand-in program that notes its own.
#   bash scripts/tests/build_targets_test.sh
set -u
source_scripts=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
jobs=$(nproc)
checks=0
failed=0

tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/build" "$scratch/bin"
cp "$source_scripts/run" "$source_scripts/build" "$source_scripts/test" "$tree/scripts/"
printf '#!/usr/bin/env bash\n' >"$tree/scripts/bootstrap"
for tool in cmake ctest; do
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s/calls"\n' "$tool" "$scratch" >"$scratch/bin/$tool"
done
printf '#!/usr/bin/env bash\necho "program $*" >>"%s/calls"\n' "$scratch" >"$tree/build/kestova"
chmod +x "$scratch/bin/"* "$tree/build/kestova"

# check NAME SCRIPT EXPECTED_CALLS_PATTERN...   (each a shell glob over one noted call, in order)
check() {
  local name=$1 script=$2
  shift 2
  rm -f "$scratch/calls"
  DISPLAY=:99 PATH="$scratch/bin:$PATH" bash "$tree/scripts/$script" --anything >/dev/null 2>&1
  local calls=()
  mapfile -t calls <"$scratch/calls"
  local problems=()
  [ ${#calls[@]} -eq $# ] || problems+=("${#calls[@]} calls, not $#")
  local i=0
  for expected in "$@"; do
    # shellcheck disable=SC2053
    [[ "${calls[$i]:-}" == $expected ]] || problems+=("call $((i + 1)): '${calls[$i]:-}', not '$expected'")
    i=$((i + 1))
  done
  checks=$((checks + 1))
  [ ${#problems[@]} -eq 0 ] && return
  failed=$((failed + 1))
  echo "FAIL: $name"
  printf '  %s\n' "${problems[@]}"
}

check "run builds the program and its icons, then starts it with its arguments" run \
  "cmake -S . -B build *" "cmake --build build -j $jobs --target kestova --target kestova_icons" "program --anything"
check "test builds every target of both trees" test \
  "cmake -S . -B build *" "cmake --build build -j $jobs" "ctest --test-dir build *" \
  "cmake -S . -B build-sanitize * -DKESTOVA_SANITIZE=ON -DKESTOVA_BENCH=OFF" "cmake --build build-sanitize -j $jobs" \
  "ctest --test-dir build-sanitize *"

echo "$((checks - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
