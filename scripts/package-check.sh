#!/usr/bin/env bash
# Checks the Debian packages as an office would get them. The workstation's: its contents and
# control fields, lintian, the desktop entry, and the programs unpacked into a throw-away root
# (dpkg -x) building the demo environment and exporting it with no RENDO_PROGRAM_DIR; the file must
# be the one the build tree's programs make. The server's: its contents, conffiles and relations,
# lintian, and that no file belongs to both. Then both are installed, set up, upgraded, removed and
# purged in both orders in a throw-away copy of this computer (scripts/scratch-root.sh), with a
# client export against the installed server (scripts/package-install-check.sh).
#
#   bash scripts/package-check.sh WORKSTATION.deb SERVER.deb BUILD_DIR     (as root)
set -euo pipefail
deb=$(realpath "$1")
server_deb=$(realpath "$2")
build=$(realpath "$3")
scripts=$(cd "$(dirname "$0")" && pwd)
# Not in /tmp: the throw-away copy of the computer has a /tmp of its own.
tmp=$(mktemp -d /var/tmp/rendo-package-check.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "package-check: $*" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb" | sed 's/ -> .*//' | awk '{print $NF}')  # a link by its own name
for path in ./usr/bin/rendo-export ./usr/bin/rendo-demo ./usr/bin/rendo-wizard ./etc/rendo/rendo.ini \
  ./usr/share/rendo/progress.png ./usr/share/applications/rendo-wizard.desktop \
  ./usr/share/icons/hicolor/scalable/apps/rendo-wizard.svg \
  ./usr/share/man/man1/rendo-export.1.gz ./usr/share/man/man1/rendo-wizard.1.gz ./usr/share/man/man1/rendo-demo.1.gz \
  ./usr/share/doc/syousei-rendo/copyright ./usr/share/doc/syousei-rendo/changelog.gz; do
  grep -qxF "$path" <<<"$contents" || fail "missing $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libfbclient2 libxml2 libqt6widgets6 firebird3.0-server-core; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qxF /etc/rendo/rendo.ini || fail "rendo.ini is not a conffile"
# rendo.ini holds the default database password: installed 0640, and postinst gives it to the
# group rendo.
mode=$(dpkg-deb -c "$deb" | awk '$NF == "./etc/rendo/rendo.ini" {print $1}')
[ "$mode" = "-rw-r-----" ] || fail "rendo.ini is installed $mode, not -rw-r-----"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst |
  grep -q 'dpkg-statoverride --update --add root rendo 0640 /etc/rendo/rendo.ini' || fail "postinst does not give rendo.ini to the group rendo"
grep -q adduser <<<"$depends" || fail "Depends lacks adduser (postinst adds the group rendo)"
# The one lock folder of the embedded engines of every account: in the package, and postinst gives
# it to the group rendo (setgid, 2770) with a default ACL that keeps the engine's files the group's
# even when it gives them to the database server's account.
grep -qxF ./var/lib/rendo/lock/ <<<"$contents" || fail "missing the lock folder /var/lib/rendo/lock"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst |
  grep -q 'dpkg-statoverride --update --add root rendo 2770 /var/lib/rendo/lock' || fail "postinst does not give the lock folder to the group rendo, 2770"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst |
  grep -q 'setfacl -m g:rendo:rwx -d -m g:rendo:rw /var/lib/rendo/lock' || fail "postinst sets no default ACL on the lock folder"
grep -qw acl <<<"$depends" || fail "Depends lacks acl (postinst runs setfacl)"
# The engine's own settings: databases shared between the sessions of one computer.
engine=$(grep -E '^\./usr/lib/[^/]+/rendo/firebird/$' <<<"$contents") || fail "missing the engine's settings folder"
for name in firebird.conf firebird.msg plugins.conf intl/libfbintl.so; do
  grep -qxF "$engine$name" <<<"$contents" || fail "missing $engine$name"
done

lintian --fail-on error "$deb" >&2 || fail "lintian reports errors"

root=$tmp/root
dpkg -x "$deb" "$root"
grep -qx 'ServerMode = SuperClassic' "$root/${engine#./}firebird.conf" || fail "the engine's settings do not share the databases"
desktop-file-validate "$root/usr/share/applications/rendo-wizard.desktop" || fail "desktop entry"
for program in rendo-export rendo-demo rendo-wizard; do
  version=$("$root/usr/bin/$program" --version) || fail "$program --version"
  grep -q "^$program [0-9]" <<<"$version" || fail "$program --version says: $version"
  "$root/usr/bin/$program" --help | grep -q "$program" || fail "$program --help"
done

# The demo and its export from the unpacked package. Nothing points at a program folder: the
# demo finds the installed rendo.ini, and the export the accounting package's AppInfo.ini in the
# installed settings folder, where an office's installation keeps it.
export_demo() {  # BIN_EXPORT BIN_DEMO DIR [installed]
  (
    unset RENDO_PROGRAM_DIR RENDO_DB_PASSWORD
    eval "$("$2" init "$3")"
    if [ "${4:-}" = installed ]; then
      cp "$RENDO_PROGRAM_DIR/AppInfo.ini" "$root/etc/rendo/AppInfo.ini"
      unset RENDO_PROGRAM_DIR
    fi
    "$1" --operator 10 >/dev/null
  ) || fail "export with $1"
}
export_demo "$root/usr/bin/rendo-export" "$root/usr/bin/rendo-demo" "$tmp/installed" installed
export_demo "$build/apps/rendo-export/rendo-export" "$build/apps/rendo-demo/rendo-demo" "$tmp/tree"
installed=$tmp/installed/documents/renketsu_genka.xml
tree=$tmp/tree/documents/renketsu_genka.xml
[ -s "$installed" ] || fail "the installed programs made no file"
cmp "$installed" "$tree" || fail "the installed programs made another file than the build tree"

# The server's package: the module where the server loads it, its settings as conffiles, the
# set-up command and the procedure declarations; nothing of it in the workstation's.
server_contents=$(dpkg-deb -c "$server_deb" | awk '{print $NF}')
udr=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/firebird/3.0/plugins/udr/librendo_udr.so
for path in "$udr" ./etc/rendo/file-roots.conf ./etc/rendo/file-callers.conf ./usr/sbin/rendo-server \
  ./usr/share/rendo-server/system_server_procedures.sql ./usr/share/man/man8/rendo-server.8.gz \
  ./usr/share/doc/syousei-rendo-server/copyright ./usr/share/doc/syousei-rendo-server/changelog.gz; do
  grep -qxF "$path" <<<"$server_contents" || fail "the server package lacks $path"
done
! grep -q 'librendo_udr' <<<"$contents" || fail "the workstation package ships the server's module"
shared=$(comm -12 <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort) \
  <(dpkg-deb -c "$server_deb" | awk '$1 !~ /^d/ {print $NF}' | sort))
[ -z "$shared" ] || fail "files in both packages: $shared"
server_conffiles=$(dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./conffiles)
for conf in /etc/rendo/file-roots.conf /etc/rendo/file-callers.conf; do
  grep -qxF "$conf" <<<"$server_conffiles" || fail "$conf is not a conffile of the server package"
done
server_depends=$(dpkg-deb -f "$server_deb" Depends)
for dep in firebird3.0-server firebird3.0-utils; do
  tr ',' '\n' <<<"$server_depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$dep" ||
    fail "the server package's Depends lacks $dep: $server_depends"
done
# The workstation package of 0.1 shipped the module: the server's takes it over.
for field in Breaks Replaces; do
  [ "$(dpkg-deb -f "$server_deb" "$field")" = "syousei-rendo (<< 0.2.0)" ] || fail "the server package's $field"
done
lintian --fail-on error "$server_deb" >&2 || fail "lintian reports errors in the server package"

# Installed for real, in a copy of this computer whose changes vanish: the machine's own server
# and packages stay as they are.
dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q 'install ok installed' ||
  fail "firebird3.0-server is not installed (scripts/firebird-server.sh start installs it)"
bash "$scripts/scratch-root.sh" bash "$scripts/package-install-check.sh" "$deb" "$server_deb" "$installed" ||
  fail "install, upgrade and removal of the packages"
echo "package-check: $(basename "$deb") and $(basename "$server_deb") are fine" >&2
