#!/usr/bin/env bash
# Installs what is missing, builds a Release build, writes the installation values on first run
# and starts korla-ct.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORLA_TESTS=OFF >/dev/null
cmake --build build/release

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/korla-ct"
registry="${VELDRAN_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini}"
export VELDRAN_REGISTRY="$registry"

if [ ! -f "$registry" ]; then
  mkdir -p "$(dirname "$registry")" "$data_dir/Profile" "$data_dir/Icons" "$data_dir/Install"
  cp -r resources/. "$data_dir/Icons/" 2>/dev/null || true
  (umask 077; cat > "$registry") <<INI
[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile]
ProfileDir=$data_dir/Profile

[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Icons]
IconsDir=$data_dir/Icons

[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration]
InstallDir=$data_dir/Install
INI
  echo "Installation values written to $registry"
fi

exec build/release/src/korla-ct
