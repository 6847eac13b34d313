#!/usr/bin/env bash
# The Firebird 3 server the client mode talks to, set up from the server's package as an office's
# administrator sets it up: start | stop | status. Safe to run again.
#
# start: installs firebird3.0-server when missing, installs the package syousei-rendo-server
#        (unless the same one is installed) and runs its set-up command (rendo-server setup: data
#        roots, the package user, wire encryption), starts the server under fbguard and waits for
#        its port. A server that already runs stays up; it takes a new module when it restarts.
# stop:  stops the fbguard process that start started (and with it the server), nothing else.
#
# Settings (environment):
#   RENDO_SERVER_DEB   a built syousei-rendo-server_*.deb (default: the one scripts/package.sh builds)
#   RENDO_SERVER_PORT  port to wait for (default 3050, the server's RemoteServicePort)
set -euo pipefail

cd "$(dirname "$0")/.."
repo=$PWD

port=${RENDO_SERVER_PORT:-3050}
roots_conf=/etc/rendo/file-roots.conf
run_dir=/run/rendo-firebird
pid_file=$run_dir/server.pid   # fbguard writes its server's pid here
guard_file=$run_dir/fbguard.pid

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
as_root() { "${sudo_cmd[@]}" "$@"; }
as_firebird() { as_root su -s /bin/sh firebird -c "$1"; }
say() { echo "firebird-server: $*" >&2; }

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# The fbguard we started, when it still runs: its pid, else nothing.
guard_pid() {
  local pid
  pid=$(as_root cat "$guard_file" 2>/dev/null || true)
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  [ "$(as_root cat "/proc/$pid/comm" 2>/dev/null || true)" = fbguard ] || return 0
  as_root tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-pidfile $pid_file" && echo "$pid"
  return 0
}

install_server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed'; then
    say "installing firebird3.0-server"
    as_root apt-get update
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends firebird3.0-server
  fi
}

server_deb() {
  if [ -n "${RENDO_SERVER_DEB:-}" ]; then
    realpath "$RENDO_SERVER_DEB"
  else
    bash "$repo/scripts/package.sh" | grep '/syousei-rendo-server_'
  fi
}

# The package as an administrator installs it. The same package is not installed again: that would
# only put an equal module in place of the one a running server has loaded.
install_package() {
  local deb installed
  deb=$(server_deb)
  [ -f "$deb" ] || { say "no server package $deb"; exit 2; }
  installed=/var/lib/dpkg/info/syousei-rendo-server.md5sums
  if dpkg-query -W -f='${Status}' syousei-rendo-server 2>/dev/null | grep -q 'install ok installed' &&
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums | cmp -s - "$installed"; then
    return 0
  fi
  # Settings an earlier set-up or the administrator wrote stay as they are.
  DEBIAN_FRONTEND=noninteractive as_root dpkg --force-confdef --force-confold -i "$deb" </dev/null >&2
  say "installed $(basename "$deb")"
}

start() {
  install_server
  install_package
  if [ -n "$(guard_pid)" ] && port_open; then
    as_root rendo-server setup
    say "running (fbguard $(guard_pid), port $port)"
    return 0
  fi
  if port_open; then
    say "port $port is held by a server this script did not start; stop it first"
    exit 2
  fi
  as_root rendo-server setup
  # fbguard keeps its own files there; the init system makes it at boot, but it may not run here.
  as_root test -d /run/firebird3.0 || as_root install -d -o firebird -g firebird -m 0770 /run/firebird3.0
  as_root mkdir -p "$run_dir"
  as_root chown firebird:firebird "$run_dir"
  as_root rm -f "$pid_file" "$guard_file"
  # In the background rather than -daemon, so that $! is the fbguard to stop later.
  local pid
  pid=$(as_firebird "setsid /usr/sbin/fbguard -forever -pidfile $pid_file </dev/null >/dev/null 2>&1 & echo \$!")
  echo "$pid" | as_root tee "$guard_file" >/dev/null
  for _ in $(seq 1 300); do
    port_open && break
    sleep 0.1
  done
  if ! port_open; then
    say "the server did not open port $port; see /var/log/firebird/firebird3.0.log"
    exit 2
  fi
  say "running (fbguard $(guard_pid), port $port)"
}

stop() {
  local pid
  pid=$(guard_pid)
  if [ -z "$pid" ]; then
    say "not running"
    return 0
  fi
  # fbguard stops its server when it ends; killing only the server would make it start another.
  as_root kill -TERM "$pid"
  for _ in $(seq 1 300); do
    [ -d "/proc/$pid" ] || break
    sleep 0.1
  done
  for _ in $(seq 1 100); do
    port_open || break
    sleep 0.1
  done
  if [ -d "/proc/$pid" ] || port_open; then
    say "the server did not stop"
    exit 2
  fi
  as_root rm -f "$pid_file" "$guard_file"
  say "stopped"
}

status() {
  local pid
  pid=$(guard_pid)
  if [ -n "$pid" ] && port_open; then
    echo "running: fbguard $pid, port $port, data roots in $roots_conf"
    return 0
  fi
  echo "stopped"
  return 3
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *)
    echo "usage: $0 start|stop|status" >&2
    exit 2
    ;;
esac
