#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, test and run 青禾组卷.
# Does nothing when they are all present already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang-format ccache
  clang libclang-rt-14-dev
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev
  libqt6sql6-psql postgresql
  libqt6svg6 qt6-translations-l10n
  libzip-dev libexpat1-dev libfreexl-dev libseccomp-dev
  libxlsxwriter-dev
  libreoffice-writer libreoffice-calc
  fonts-noto-cjk
  desktop-file-utils appstream dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
