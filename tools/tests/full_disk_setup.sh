# Sourced by the full-disk suites: skips without root (mounting a tmpfs needs it), makes "$work", and on
# exit kills "$pid" when set, unmounts "$mounted" when set and removes "$work".
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small tmpfs for a full disk needs root"
  exit 77
fi
work=$(mktemp -d)
mounted=
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$mounted" ]; then umount "$mounted" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
