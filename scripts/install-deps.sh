#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxml2-dev libxml2-utils
  firebird-dev libboost-dev libfbclient2 firebird3.0-server-core firebird3.0-common firebird3.0-utils
  qt6-base-dev libgl-dev
  fonts-ipafont-gothic
  clang-14 libclang-rt-14-dev
  dpkg-dev file lintian desktop-file-utils man-db
  qt6-translations-l10n locales libc-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Japanese system error texts inside the programs' messages come from this locale.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  "${sudo_cmd[@]}" locale-gen
fi
