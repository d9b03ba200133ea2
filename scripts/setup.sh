#!/usr/bin/env bash
# Installs what building, running and testing Quirebay needs on Debian 12 (run as root).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache clang clang-format libclang-rt-14-dev git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-qpa-plugins qt6-translations-l10n libgl-dev zlib1g-dev libbenchmark-dev libpugixml-dev
  zip unzip python3 dbus-daemon fonts-dejavu-core dpkg-dev desktop-file-utils
  xvfb xauth epubcheck
  dosfstools fusefat fuse3 exfatprogs exfat-fuse
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "Missing packages: ${missing[*]} (run this as root to install them)" >&2
    exit 1
  fi
  if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
    apt-get update
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
fi
