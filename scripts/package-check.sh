#!/usr/bin/env bash
# Checks a Debian package as an office would get it: its contents and control fields, lintian,
# the desktop entry, and the programs unpacked into a throw-away root (dpkg -x) building the demo
# environment and exporting it with no RENDO_PROGRAM_DIR; the file must be the one the build
# tree's programs make.
#
#   bash scripts/package-check.sh PACKAGE.deb BUILD_DIR
set -euo pipefail
deb=$(realpath "$1")
build=$(realpath "$2")
tmp=$(mktemp -d)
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
echo "package-check: $(basename "$deb") is fine" >&2
