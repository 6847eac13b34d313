#!/usr/bin/env bash
# The Firebird 3 server the client mode talks to: start | stop | status. Safe to run again.
#
# start: installs firebird3.0-server when missing, builds and installs the file procedures' UDR
#        module with its data roots and callers, sets the SYSDBA password and creates the package
#        user (no administrator of the server: it owns the databases it works in), starts the
#        server and waits for its port.
# stop:  stops the fbguard process that start started (and with it the server), nothing else.
#
# Settings (environment):
#   RENDO_SERVER_DATA_ROOT  data root written to a new config file (default /var/lib/rendo-server)
#   RENDO_SERVER_USER       the package's database user (default ORVANE)
#   RENDO_UDR_MODULE        a built librendo_udr.so to install instead of building one
#   RENDO_SERVER_PORT       port to wait for (default 3050, the server's RemoteServicePort)
set -euo pipefail

cd "$(dirname "$0")/.."
repo=$PWD

data_root=${RENDO_SERVER_DATA_ROOT:-/var/lib/rendo-server}
db_user=${RENDO_SERVER_USER:-ORVANE}
port=${RENDO_SERVER_PORT:-3050}
conf_dir=/etc/rendo
roots_conf=$conf_dir/file-roots.conf
callers_conf=$conf_dir/file-callers.conf
# The package user's password: lower case, because the program lower-cases the password of its
# local settings before it connects.
user_password_file=$conf_dir/server-password
sysdba_password_file=/etc/firebird/3.0/SYSDBA.password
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

random_password() { LC_ALL=C tr -dc 'a-z0-9' </dev/urandom | head -c 20 || true; }

sql_quote() { printf "%s" "$1" | sed "s/'/''/g"; }

install_server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed'; then
    say "installing firebird3.0-server"
    as_root apt-get update
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends firebird3.0-server
  fi
}

udr_dir() {
  local engine
  engine=$(dpkg -L firebird3.0-server-core | grep '/plugins/libudr_engine.so$' | head -n1)
  [ -n "$engine" ] || { say "libudr_engine.so not found"; exit 2; }
  echo "$(dirname "$engine")/udr"
}

build_module() {
  if [ -n "${RENDO_UDR_MODULE:-}" ]; then
    echo "$RENDO_UDR_MODULE"
    return
  fi
  # A Release build of the module alone: the server is not a sanitizer build.
  local build=${RENDO_SERVER_BUILD_DIR:-$repo/build-server}
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRENDO_BUILD_TESTS=OFF \
      -DRENDO_BUILD_GUI=OFF -DRENDO_SANITIZE=OFF >&2
  fi
  cmake --build "$build" --target rendo_udr >&2
  echo "$build/src/server/librendo_udr.so"
}

install_module() {
  local module dir
  module=$(build_module)
  [ -f "$module" ] || { say "UDR module $module missing"; exit 2; }
  dir=$(udr_dir)
  as_root mkdir -p "$dir"
  if ! as_root cmp -s "$module" "$dir/librendo_udr.so"; then
    # A new file renamed into place: a running server keeps the module it has loaded.
    as_root install -m 0644 "$module" "$dir/.librendo_udr.so.new"
    as_root mv -f "$dir/.librendo_udr.so.new" "$dir/librendo_udr.so"
    say "installed $dir/librendo_udr.so"
  fi
}

install_config() {
  as_root mkdir -p "$conf_dir"
  if ! as_root test -f "$roots_conf"; then
    printf '%s\n' "# Folders the database server's file procedures may touch, one per line." \
      "# Everything a client names must lie below one of them." "$data_root" |
      as_root tee "$roots_conf" >/dev/null
    as_root chmod 0644 "$roots_conf"
    say "wrote $roots_conf"
  fi
  if ! as_root test -f "$callers_conf"; then
    printf '%s\n' "# Database users and roles that may call the file procedures, one per line." \
      "# They act with the server's rights on its disk: the package's user only." "$db_user" |
      as_root tee "$callers_conf" >/dev/null
    as_root chmod 0644 "$callers_conf"
    say "wrote $callers_conf"
  fi
  # Every configured root belongs to the server, which makes the databases in it.
  while read -r root; do
    root=${root%%#*}
    root=${root%"${root##*[![:space:]]}"}
    [[ $root == /* ]] || continue
    if ! as_root test -d "$root"; then
      as_root mkdir -p "$root"
      as_root chown firebird:firebird "$root"
      as_root chmod 0770 "$root"
    fi
  done < <(as_root cat "$roots_conf")
}

# Users live in security3.fdb, which refuses remote access: they are made embedded, as the
# firebird user, while no server holds the file.
setup_users() {
  local sysdba user_password
  if as_root test -f "$sysdba_password_file"; then
    sysdba=$(as_root sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$sysdba_password_file")
  fi
  if [ -z "${sysdba:-}" ]; then
    sysdba=$(random_password)
    printf 'ISC_USER=SYSDBA\nISC_PASSWORD="%s"\n' "$sysdba" | as_root tee "$sysdba_password_file" >/dev/null
    as_root chmod 0600 "$sysdba_password_file"
  fi
  if as_root test -s "$user_password_file"; then
    user_password=$(as_root cat "$user_password_file")
  else
    user_password=$(random_password)
    (umask 077 && printf '%s\n' "$user_password" | as_root tee "$user_password_file" >/dev/null)
    as_root chmod 0600 "$user_password_file"
  fi
  local sql
  # The package user is no administrator of the server: the in-use check asks each database for
  # its attachments, which its owner may see. The global mapping to RDB$ADMIN that earlier set-ups
  # made is removed (made first, so that the drop finds it either way).
  sql="CREATE OR ALTER USER SYSDBA PASSWORD '$(sql_quote "$sysdba")' USING PLUGIN Srp;
CREATE OR ALTER USER $db_user PASSWORD '$(sql_quote "$user_password")' USING PLUGIN Srp REVOKE ADMIN ROLE;
CREATE OR ALTER GLOBAL MAPPING RENDO_PACKAGE_ADMIN USING PLUGIN Srp FROM USER $db_user TO ROLE RDB\$ADMIN;
DROP GLOBAL MAPPING RENDO_PACKAGE_ADMIN;
COMMIT;"
  printf '%s\n' "$sql" | as_firebird "isql-fb -q -bail -user SYSDBA security.db" >/dev/null
}

start() {
  install_server
  install_config
  install_module
  if [ -n "$(guard_pid)" ] && port_open; then
    say "running (fbguard $(guard_pid), port $port)"
    return 0
  fi
  if port_open; then
    say "port $port is held by a server this script did not start; stop it first"
    exit 2
  fi
  setup_users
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
