#!/usr/bin/env bash
# Writes the installation values on first run: the registry file and the folders the program expects to find
# (profile, icons, the installation folder and its Sounds folder). An installation made earlier gets the folders
# it still lacks. Paths: $VELDRAN_REGISTRY, else ${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini; the data
# below ${XDG_DATA_HOME:-$HOME/.local/share}/korla-ct.
set -euo pipefail
cd "$(dirname "$0")/.."

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/korla-ct"
registry="${VELDRAN_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini}"

if [ -f "$registry" ]; then
  # An installation from an earlier set-up: the folders that must exist below its installation folder.
  install_dir="$(sed -n 's/^InstallDir=//p' "$registry" | head -n 1)"
  if [ -n "$install_dir" ] && [ -d "$install_dir" ]; then
    mkdir -p "$install_dir/Sounds"
  fi
  exit 0
fi

# The configuration folder holds the registry file, the key that protects stored passwords and the VNC password:
# owner only. A folder that already exists and is not korla-ct's own keeps its permissions.
config_dir="$(dirname "$registry")"
if [ ! -d "$config_dir" ] || [ "$config_dir" = "${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct" ]; then
  mkdir -p "$config_dir"
  chmod 0700 "$config_dir"
fi
mkdir -p "$data_dir/Profile" "$data_dir/Icons" "$data_dir/Install/Sounds"
if [ -d resources/images ]; then
  cp -r resources/images/. "$data_dir/Icons/"
else
  echo "setup-install.sh: resources/images is missing; $data_dir/Icons stays empty" >&2
fi
# The settings sheet's Advanced password, kept only as its salted hash; its installation default is "Lyra4186".
advanced_password_hash='$argon2id$v=19$m=65536,t=2,p=1$HBvBkYowSMFEz/OFjdX8rQ$XzJSrGYZS1Jf02+XB5bygIn4IkN2/nBVj8bd2eaDs2k'
(umask 077; cat > "$registry") <<INI
[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile]
ProfileDir=$data_dir/Profile

[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Icons]
IconsDir=$data_dir/Icons

[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration]
InstallDir=$data_dir/Install
AdvancedSettingsPasswordHash=$advanced_password_hash
INI
echo "Installation values written to $registry"
