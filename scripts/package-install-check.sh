#!/usr/bin/env bash
# Installs, sets up, upgrades, removes and purges the workstation's and the server's packages in
# both orders, exporting the client-mode demo against the installed server whenever the server
# should work. Only in a throw-away copy of the computer: package-check.sh runs it through
# scripts/scratch-root.sh.
#
#   package-install-check.sh WORKSTATION.deb SERVER.deb EXPECTED.xml
set -euo pipefail
ws_deb=$1
server_deb=$2
expected=$3
work=$(mktemp -d)
udr=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/firebird/3.0/plugins/udr/librendo_udr.so
roots=/var/lib/rendo-server
fail() {
  echo "package-install-check: $*" >&2
  exit 1
}
step() { echo "package-install-check: $*" >&2; }

# No prompt is expected: one would read the end of standard input and fail.
install_debs() { dpkg -i "$@" </dev/null >"$work/dpkg.log" 2>&1 || fail "dpkg -i $*: $(cat "$work/dpkg.log")"; }
remove_pkg() { dpkg "$1" "$2" </dev/null >"$work/dpkg.log" 2>&1 || fail "dpkg $1 $2: $(cat "$work/dpkg.log")"; }
owner() { dpkg -S "$1" 2>/dev/null | cut -d: -f1; }

# The same package under another version; with a module, the workstation's package of 0.1, which
# shipped it.
repack() { # DEB VERSION OUT [MODULE]
  local dir=$work/repack
  rm -rf "$dir"
  dpkg-deb -R "$1" "$dir"
  sed -i "s/^Version: .*/Version: $2/" "$dir/DEBIAN/control"
  if [ -n "${4:-}" ]; then
    install -D -m 0644 "$4" "$dir$udr"
    (cd "$dir" && md5sum "${udr#/}" >>DEBIAN/md5sums)
  fi
  dpkg-deb -b "$dir" "$3" >/dev/null
}

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
# The init system runs the server here, as on an office's server.
server() {
  /etc/init.d/firebird3.0 "$1" >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    if [ "$1" = stop ]; then port_open || return 0; else port_open && return 0; fi
    sleep 0.1
  done
  fail "the server did not $1"
}
stale_module() {
  local pid
  for pid in $(pidof firebird || true); do
    grep -qs 'librendo_udr\.so (deleted)' "/proc/$pid/maps" && return 0
  done
  return 1
}

demo_init() { # NAME [--server]
  (
    unset RENDO_PROGRAM_DIR RENDO_DB_PASSWORD
    rendo-demo init ${2:-} "$work/$1" >"$work/$1.env" 2>"$work/$1.init"
  ) || fail "rendo-demo init ${2:-} $1: $(cat "$work/$1.init")"
}
# rendo-export as a workstation runs it: without a view of the server's data roots.
demo_export() { # NAME
  (
    eval "$(cat "$work/$1.env")"
    rm -f "$work/$1/documents/renketsu_genka.xml"
    unshare -m --propagation private sh -c 'mount -t tmpfs none "$0" && exec "$@"' "$roots" \
      rendo-export --operator 10 >"$work/$1.out" 2>"$work/$1.err"
  )
}
check_export() { # NAME
  demo_export "$1" || fail "the export of $1 failed: $(cat "$work/$1.err")"
  cmp -s "$work/$1/documents/renketsu_genka.xml" "$expected" || fail "the export of $1 made another file"
}

step "from a computer with neither package"
for pkg in syousei-rendo syousei-rendo-server; do dpkg --purge "$pkg" </dev/null >/dev/null 2>&1 || true; done
server stop
rm -rf /etc/rendo "$roots" /var/lib/syousei-rendo-server /var/lib/rendo
printf '#!/bin/sh\nexit 0\n' >/usr/sbin/policy-rc.d
repack "$server_deb" 0.2.0+1 "$work/server-next.deb"
repack "$ws_deb" 0.2.0+1 "$work/ws-next.deb"
dpkg-deb --fsys-tarfile "$server_deb" | tar -xO ".$udr" >"$work/module.so"
repack "$ws_deb" 0.1.0 "$work/ws-old.deb" "$work/module.so"

step "the server's package first, set up with the server stopped and again while it runs"
install_debs "$server_deb"
grep -q "rendo-server setup" "$work/dpkg.log" || fail "postinst does not name the set-up command"
[ -f "$udr" ] || fail "no module after installing the server package"
rendo-server setup 2>"$work/setup.log" || fail "rendo-server setup: $(cat "$work/setup.log")"
[ "$(stat -c %a:%U "/etc/rendo/server-password")" = 600:root ] || fail "server-password is not root's, 0600"
[ "$(stat -c %a:%U:%G "$roots")" = 770:firebird:firebird ] || fail "the data root is not firebird's, 0770"
password=$(cat /etc/rendo/server-password)
server start
rendo-server setup 2>"$work/setup.log" || fail "rendo-server setup on a running server: $(cat "$work/setup.log")"
[ "$(cat /etc/rendo/server-password)" = "$password" ] || fail "a second set-up changed the password"

step "the workstation's package beside it, and a client export"
install_debs "$ws_deb"
demo_init c1 --server
check_export c1

step "a client that turns wire encryption off is refused"
sysdb=$(find "$roots/c1" -name ovaccdef.fdb | head -n1)
mkdir -p "$work/plain"
printf 'WireCrypt = Disabled\n' >"$work/plain/firebird.conf"
if echo "SELECT 1 FROM RDB\$DATABASE;" | FIREBIRD=$work/plain ISC_USER=ORVANE ISC_PASSWORD=$password \
  isql-fb -q "127.0.0.1:$sysdb" >"$work/plain.log" 2>&1; then
  fail "a client without wire encryption was let in"
fi
grep -q "Incompatible wire encryption levels" "$work/plain.log" || fail "unexpected refusal: $(cat "$work/plain.log")"
# A server whose settings turn it off: the tool does not talk to it, and set-up puts it back.
echo "WireCrypt = Disabled" >>/etc/firebird/3.0/firebird.conf
server stop
server start
! demo_export c1 || fail "the tool exported through a server without wire encryption"
rendo-server setup 2>"$work/setup.log" || fail "rendo-server setup: $(cat "$work/setup.log")"
grep -q "now Required" "$work/setup.log" || fail "set-up did not require wire encryption again"
grep -qx "WireCrypt = Required" /etc/firebird/3.0/firebird.conf || fail "firebird.conf does not require wire encryption"
server stop
server start
check_export c1

step "upgrades: the server's first (its module loaded, a conffile changed), then the workstation's"
echo "# kept across upgrades" >>/etc/rendo/file-callers.conf
stale_module && fail "the server had an old module before the upgrade"
before=$(pidof firebird)
install_debs "$work/server-next.deb"
[ "$(pidof firebird)" != "$before" ] || fail "the upgrade did not restart the server that had the module loaded"
stale_module && fail "the server still runs the previous module"
grep -qx "# kept across upgrades" /etc/rendo/file-callers.conf || fail "the upgrade lost the changed file-callers.conf"
check_export c1
install_debs "$work/ws-next.deb"
check_export c1

step "removing the workstation's package leaves the server working"
remove_pkg -r syousei-rendo
[ -f "$udr" ] && [ -f /etc/rendo/file-roots.conf ] && [ -f /etc/rendo/server-password ] ||
  fail "removing the workstation package took the server's files"
echo "SELECT 1 FROM RDB\$DATABASE;" | ISC_USER=ORVANE ISC_PASSWORD=$password isql-fb -q "127.0.0.1:$sysdb" >/dev/null ||
  fail "the server's database is gone with the workstation package"

step "removing the server's package leaves the databases and the settings"
remove_pkg -r syousei-rendo-server
[ ! -e "$udr" ] || fail "the module stays after removal"
[ -f "$sysdb" ] && [ -f /etc/rendo/file-callers.conf ] || fail "removal took the databases or the settings"

step "the other order: the workstation's package first, then the server's"
install_debs "$ws_deb"
demo_init s1
check_export s1
install_debs "$server_deb"
rendo-server setup 2>"$work/setup.log" || fail "rendo-server setup: $(cat "$work/setup.log")"
stale_module && fail "the reinstalled server package did not restart the server"
check_export c1
check_export s1
install_debs "$work/ws-next.deb"
install_debs "$work/server-next.deb"
check_export c1
remove_pkg -r syousei-rendo-server
check_export s1

step "purges: the server's removes what it made and keeps the company data"
remove_pkg --purge syousei-rendo-server
grep -q "kept the data roots" "$work/dpkg.log" || fail "purge does not say what it keeps: $(cat "$work/dpkg.log")"
for path in /etc/rendo/file-roots.conf /etc/rendo/file-callers.conf /etc/rendo/server-password /var/lib/syousei-rendo-server; do
  [ ! -e "$path" ] || fail "purge left $path"
done
[ -f "$sysdb" ] && [ -d "$roots" ] || fail "purge took the company data"
[ -f /etc/rendo/rendo.ini ] || fail "purging the server package took the workstation's settings"
check_export s1
remove_pkg --purge syousei-rendo
[ ! -e /etc/rendo ] || fail "purging both left /etc/rendo"

step "the workstation's package of 0.1, which shipped the module, hands it over"
install_debs "$work/ws-old.deb"
[ "$(owner "$udr")" = syousei-rendo ] || fail "the old package does not own the module"
install_debs "$ws_deb" "$server_deb"
[ "$(owner "$udr")" = syousei-rendo-server ] || fail "the module is not the server package's after the upgrade"
remove_pkg -r syousei-rendo
[ -f "$udr" ] || fail "removing the workstation package took the server's module"
step "all fine"
