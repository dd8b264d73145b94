#!/usr/bin/env bash
# What the program answers in a terminal, with no display: --version and --help print and end with 0 before
# the shell starts; any other start reports the missing display through the start-up failure line with exit
# code 101. None of them creates a data folder.
#   bash app/src/program/tests/terminal_test.sh PROGRAM
set -u
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

# check NAME CODE STDOUT_PATTERN STDERR [ENV=VALUE...] -- [ARGUMENTS...]   (the pattern is a shell glob)
check() {
  local name=$1 code=$2 out=$3 err=$4
  shift 4
  local environment=()
  while [ "$1" != "--" ]; do environment+=("$1"); shift; done
  shift
  local home=$scratch/home
  mkdir -p "$home"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_DATA_HOME="$home/share" KESTOVA_DATA_DIR="$scratch/data" \
    "${environment[@]}" "$program" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  local got=$? problems=()
  [ "$got" -eq "$code" ] || problems+=("exit code $got, not $code")
  # shellcheck disable=SC2053
  [[ "$(cat "$scratch/out")" == $out ]] || problems+=("standard output: $(cat "$scratch/out")")
  [ "$(cat "$scratch/err")" = "$err" ] || problems+=("standard error: $(cat "$scratch/err")")
  [ ! -e "$scratch/data" ] && [ ! -e "$home/share" ] ||
    problems+=("a data folder was created: $(find "$scratch/data" "$home/share" -maxdepth 0 2>/dev/null)")
  rm -rf "$scratch/data" "$home"
  if [ ${#problems[@]} -eq 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name"
    printf '  %s\n' "${problems[@]}"
  fi
}

no_display="Kestova could not start: cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set"
check "version" 0 "Kestova 0.2.0" "" -- --version
check "version after another argument" 0 "Kestova 0.2.0" "" -- --anything --version
check "help" 0 'Usage: kestova \[--version | --help\]*--version*--help*' "" -- --help
check "no display" 101 "" "$no_display" --
check "no display, other arguments ignored" 101 "" "$no_display" -- --anything
check "a display that cannot be opened" 101 "" "Kestova could not start: cannot open display: :65000" \
  DISPLAY=:65000 --

# An answer that cannot be written (a full device) ends with exit code 1 and says so.
for option in --version --help; do
  env -u DISPLAY -u WAYLAND_DISPLAY KESTOVA_DATA_DIR="$scratch/data" "$program" "$option" >/dev/full 2>"$scratch/err"
  got=$?
  if [ "$got" -eq 1 ] && [ "$(cat "$scratch/err")" = "Kestova: write error: No space left on device (os error 28)" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $option to a full device: exit code $got, standard error: $(cat "$scratch/err")"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
