#!/usr/bin/env bash
# A private sshd on 127.0.0.1 for the tests that need a real OpenSSH server.
#
#   with_sshd.sh COMMAND...   starts sshd, runs COMMAND with the variables below, stops sshd (also on failure)
#   with_sshd.sh --rekey DIR  restarts the sshd of DIR on the same port with new host keys
#
# COMMAND sees:
#   KESTOVA_TEST_SSH_HOST   127.0.0.1
#   KESTOVA_TEST_SSH_PORT   the port sshd listens on
#   KESTOVA_TEST_SSH_USER   the non-root test account (created if missing, login by key only)
#   KESTOVA_TEST_SSH_KEY    the client's private key (Ed25519, no passphrase), authorised for that account
#   KESTOVA_TEST_SSHD_DIR   the folder of this sshd: host keys (host_ed25519_key.pub, host_ecdsa_key.pub,
#                           host_rsa_key.pub), sshd_config, sshd.log, sshd.pid
#   KESTOVA_TEST_SSHD_REKEY a program that gives this sshd new host keys (as --rekey above)
# Where pwsh is installed, the test account finds `powershell.exe` on its command path: a wrapper that runs
# pwsh with the same arguments, so the Windows helper's remote command runs unchanged.
# sshd is stopped by the PID in its PID file, never by name.
set -euo pipefail

script=$(readlink -f "$0")
user=${KESTOVA_TEST_SSH_USER:-kestova-test}

ensure_user() {
  # Several suites may start at once: create the account under a lock.
  (
    flock 9
    if ! id -u "$user" >/dev/null 2>&1; then
      useradd -m -s /bin/bash "$user"
    fi
    usermod -p '*' "$user"  # useradd leaves the account locked; "*" unlocks it for key logins only
  ) 9>/run/kestova-test-user.lock
}

make_host_keys() {
  local dir=$1
  rm -f "$dir"/host_*_key "$dir"/host_*_key.pub
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519_key"
  ssh-keygen -q -t ecdsa -b 256 -N '' -f "$dir/host_ecdsa_key"
  ssh-keygen -q -t rsa -b 2048 -N '' -f "$dir/host_rsa_key"
}

write_config() {
  local dir=$1 port=$2
  cat >"$dir/sshd_config" <<CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519_key
HostKey $dir/host_ecdsa_key
HostKey $dir/host_rsa_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/%u
AllowUsers $user
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
UseDNS no
PrintMotd no
PrintLastLog no
MaxStartups 64:30:128
SetEnv PATH=$dir/bin:/usr/local/bin:/usr/bin:/bin
CONFIG
}

write_powershell_wrapper() {
  local dir=$1 pwsh
  mkdir -p "$dir/bin"
  pwsh=$(command -v pwsh) || return 0
  printf '#!/bin/sh\nexec %s "$@"\n' "$pwsh" >"$dir/bin/powershell.exe"
  chmod 755 "$dir/bin" "$dir/bin/powershell.exe"
}

sshd_pid() {
  local dir=$1
  [ -s "$dir/sshd.pid" ] && cat "$dir/sshd.pid"
}

stop_sshd() {
  local dir=$1 pid
  pid=$(sshd_pid "$dir") || return 0
  # The listener and the per-connection servers it started, each by its own id.
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do kill "$child" 2>/dev/null || true; done
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$dir/sshd.pid"
}

# Starts sshd on `port` and waits until it has written its PID file, which it does once it listens.
start_sshd_on() {
  local dir=$1 port=$2
  write_config "$dir" "$port"
  rm -f "$dir/sshd.pid"
  /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log" || return 1
  for _ in $(seq 100); do
    if sshd_pid "$dir" >/dev/null && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  stop_sshd "$dir"
  return 1
}

start_sshd() {
  local dir=$1
  for _ in $(seq 10); do
    local port=$((20000 + RANDOM % 40000))
    # A port that answers already belongs to someone else.
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    if start_sshd_on "$dir" "$port"; then
      echo "$port" >"$dir/port"
      return 0
    fi
  done
  echo "with_sshd: sshd did not start; its log:" >&2
  cat "$dir/sshd.log" >&2 || true
  return 1
}

if [ "${1:-}" = "--rekey" ]; then
  dir=$2
  port=$(cat "$dir/port")
  stop_sshd "$dir"
  make_host_keys "$dir"
  for _ in $(seq 20); do
    start_sshd_on "$dir" "$port" && exit 0
    sleep 0.2
  done
  echo "with_sshd: sshd did not restart on port $port" >&2
  exit 1
fi

[ $# -gt 0 ] || { echo "usage: with_sshd.sh COMMAND... | --rekey DIR" >&2; exit 2; }
mkdir -p /run/sshd
ensure_user
dir=$(mktemp -d /tmp/kestova-sshd.XXXXXX)
cleanup() {
  local status=$?
  stop_sshd "$dir"
  if [ "$status" -ne 0 ] && [ -s "$dir/sshd.log" ]; then
    echo "with_sshd: last lines of the sshd log:" >&2
    tail -n 20 "$dir/sshd.log" >&2
  fi
  rm -rf "$dir"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 755 "$dir"  # sshd reads the authorised keys as the test user

make_host_keys "$dir"
ssh-keygen -q -t ed25519 -N '' -f "$dir/client_ed25519"
install -m 644 "$dir/client_ed25519.pub" "$dir/$user"
printf '#!/bin/sh\nexec bash %s --rekey %s\n' "$script" "$dir" >"$dir/rekey"
chmod 755 "$dir/rekey"
write_powershell_wrapper "$dir"
start_sshd "$dir"

export KESTOVA_TEST_SSH_HOST=127.0.0.1
export KESTOVA_TEST_SSH_PORT=$(cat "$dir/port")
export KESTOVA_TEST_SSH_USER=$user
export KESTOVA_TEST_SSH_KEY=$dir/client_ed25519
export KESTOVA_TEST_SSHD_DIR=$dir
export KESTOVA_TEST_SSHD_REKEY=$dir/rekey
"$@"
