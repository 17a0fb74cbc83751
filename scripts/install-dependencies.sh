#!/usr/bin/env bash
# Installs, with apt-get, whatever of the build and test dependencies this
# Debian machine lacks. Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang
  libicu-dev libplist-dev libplist-utils liburiparser-dev libcups2-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libuv1-dev python3
  cups-daemon cups-client cups-ppdc cups-filters openprinting-ppds
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
