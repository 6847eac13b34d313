#!/usr/bin/env bash
# Runs a command as root in a throw-away copy of this computer: the root file system as an overlay
# whose changes vanish at the end, with mounts, processes and a network (loopback only) of its own.
# Packages installed, purged and servers started in it leave the machine and its database server
# as they were; every process of it ends with the command.
#
#   bash scripts/scratch-root.sh COMMAND [ARGS...]     (as root; runs in the current folder)
set -euo pipefail
[ "$(id -u)" -eq 0 ] || {
  echo "scratch-root: run as root" >&2
  exit 2
}
[ $# -gt 0 ] || {
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
}

if [ "${1:-}" != --inside ]; then
  top=$(mktemp -d /tmp/scratch-root.XXXXXX)
  status=0
  unshare --mount --net --pid --fork --propagation private bash "$0" --inside "$top" "$PWD" "$@" || status=$?
  rmdir "$top"
  exit "$status"
fi
top=$2
cwd=$3
shift 3
mount -t tmpfs scratch "$top"
mkdir "$top/upper" "$top/work" "$top/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root"
root=$top/root
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys" 2>/dev/null || true
mount -t tmpfs run "$root/run"
# The lock files of the machine's database engines live in /tmp: the copy starts without them. A
# folder of /tmp that the command works in (a clone in /tmp/check, say) stays, as the copy sees it.
kept=
if [[ $cwd == /tmp/?* ]]; then
  rel=${cwd#/tmp/}
  kept=/tmp/${rel%%/*}
  mkdir "$top/kept"
  mount --bind "$root$kept" "$top/kept"
fi
mount -t tmpfs tmp "$root/tmp"
chmod 1777 "$root/tmp"
if [ -n "$kept" ]; then
  mkdir "$root$kept"
  mount --move "$top/kept" "$root$kept"
fi
ip link set lo up
exec chroot "$root" /bin/bash -c 'cd "$1" && shift && exec "$@"' - "$cwd" "$@"
