#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Quick and silent when
# everything is there already.
set -euo pipefail

packages=(
  g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libcurl4-openssl-dev
  libqt6svg6 fonts-dejavu-core fonts-dejavu-extra fonts-liberation
  desktop-file-utils appstream
  libsqlite3-dev qt6-charts-dev
  xvfb xauth x11-apps imagemagick
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
