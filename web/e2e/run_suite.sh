#!/usr/bin/env bash
# Runs one window suite under its own X server and session bus:
#   bash web/e2e/run_suite.sh SUITE.e2e.mjs PROGRAM
# Services that the bus starts on demand can outlive it; the suite's output goes through a file, so such a
# leftover never holds the caller's output pipe open after the suite has ended.
set -u
# No accessibility bus or dconf service is needed: the suites find elements through the page itself.
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
log=$(mktemp)
trap 'rm -f "$log"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- node "$@" >"$log" 2>&1
code=$?
grep -v -e '^dbus-daemon\[' -e 'SpiRegistry' "$log"
exit "$code"
