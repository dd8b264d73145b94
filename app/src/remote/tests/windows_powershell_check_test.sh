#!/usr/bin/env bash
# The Windows PowerShell 5.1 check: the embedded helper and bootstrap pass it, each snippet below that Windows
# PowerShell 5.1 cannot run (or not on a host without a console, or under Constrained Language Mode) fails it
# with its reason, and the forms that it runs pass.
set -uo pipefail
helpers=$(cd "$(dirname "$0")/../../../helpers" && pwd)
check=$helpers/check_windows_powershell.ps1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

expect() {
  local what=$1 status=$2 want=$3; shift 3
  local output
  output=$(pwsh -NoLogo -NoProfile -NonInteractive -File "$check" "$@" 2>&1)
  local code=$?
  if [ "$code" -eq "$status" ] && [[ "$output" == *"$want"* ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what: exit $code, output: $output"
  fi
}

expect "the helpers" 0 "2 files passed" "$helpers/windows_helper.ps1" "$helpers/powershell_bootstrap.ps1"

cases=(
  '$a = $b ? 1 : 2|ternary operator'
  'Get-Item x && Get-Item y|pipeline chain operators'
  '$a = $b ?? 1|operator ??'
  '$a ??= 1|operator ??='
  '$a = ${b}?.Length|null-conditional'
  '$a = ${b}?[0]|null-conditional'
  'function F { process { 1 } clean { 2 } }|clean block'
  '1..3 | ForEach-Object -Parallel { $_ }|command '"'"'ForEach-Object'"'"
  '$a = ConvertFrom-Json -InputObject $b -AsHashtable|parameter -AsHashtable of ConvertFrom-Json'
  '$a = ConvertTo-Json -InputObject $b -EscapeHandling EscapeNonAscii|parameter -EscapeHandling'
  '$a = Join-String -InputObject $b|command '"'"'Join-String'"'"
  '$a = [System.IO.EnumerationOptions]::new()|type [System.IO.EnumerationOptions]'
  '$a = [System.Text.Json.JsonSerializer]|type [System.Text.Json.JsonSerializer]'
  '$a = 1 +|does not parse'
  '[Console]::OutputEncoding = $e|set it inside a try'
  'try { } catch { [Console]::InputEncoding = $e }|set it inside a try'
  '[Console]::Out.Write($line)|[Console]::Out writes out every 256 characters'
  '[Console]::WriteLine($line)|[Console]::Out writes out every 256 characters'
  '& ([ScriptBlock]::Create([Console]::In.ReadLine()))|Constrained Language Mode refuses'
  '$a = [Convert]::ToString(1); $m = $ExecutionContext.SessionState.LanguageMode; & ([ScriptBlock]::Create($a))|Constrained Language Mode'
)
# All snippets go to one run of the check (a start of pwsh each would take minutes on a busy machine); each
# file's own lines must give its reason.
files=()
for index in "${!cases[@]}"; do
  printf '%s\n' "${cases[$index]%|*}" >"$work/case-$index.ps1"
  files+=("$work/case-$index.ps1")
done
output=$(pwsh -NoLogo -NoProfile -NonInteractive -File "$check" "${files[@]}" 2>&1)
code=$?
for index in "${!cases[@]}"; do
  want=${cases[$index]##*|}
  if [ "$code" -eq 1 ] && grep -F "$work/case-$index.ps1: " <<<"$output" | grep -qF "$want"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: ${cases[$index]%|*}: exit $code, no line with: $want"
  fi
done
[ "$failed" -eq 0 ] || echo "the check said: $output"

# Forms that Windows PowerShell 5.1 runs on any host.
passing=(
  'try { [Console]::OutputEncoding = $e } catch { }'
  '$m = $ExecutionContext.SessionState.LanguageMode; & ([ScriptBlock]::Create([Console]::In.ReadLine()))'
)
files=()
for index in "${!passing[@]}"; do
  printf '%s\n' "${passing[$index]}" >"$work/passing-$index.ps1"
  files+=("$work/passing-$index.ps1")
done
expect "the forms that run" 0 "${#passing[@]} files passed" "${files[@]}"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
