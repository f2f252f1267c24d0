#!/usr/bin/env bash
# Installs what is missing, builds a Release build, writes the installation values on first run
# and starts korla-ct. Without a display the window is served over VNC on this machine only (127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORLA_TESTS=OFF >/dev/null
cmake --build build/release

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/korla-ct"
registry="${VELDRAN_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini}"
export VELDRAN_REGISTRY="$registry"

if [ ! -f "$registry" ]; then
  # The configuration folder holds the registry file and the key that protects stored passwords: owner only.
  config_dir="$(dirname "$registry")"
  mkdir -p "$config_dir"
  chmod 0700 "$config_dir"
  mkdir -p "$data_dir/Profile" "$data_dir/Icons" "$data_dir/Install"
  if [ -d resources/images ]; then
    cp -r resources/images/. "$data_dir/Icons/"
  fi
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

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/release/src/korla-ct
fi

# No display: a virtual X server (no TCP) and a VNC server that listens on 127.0.0.1 only.
display_number=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display_number=$n
    break
  fi
done
if [ -z "$display_number" ]; then
  echo "run.sh: no free X display number between :90 and :140" >&2
  exit 1
fi
vnc_log="$(mktemp)"
cleanup() {
  [ -n "${vnc_pid:-}" ] && kill "$vnc_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$vnc_log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display_number" ] && break
  sleep 0.1
done
if [ ! -e "/tmp/.X11-unix/X$display_number" ]; then
  echo "run.sh: the virtual X server did not start" >&2
  exit 1
fi

x11vnc -display ":$display_number" -localhost -autoport 5900 -nopw -forever -shared -quiet >"$vnc_log" 2>&1 &
vnc_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$vnc_log" | head -n 1)"
  [ -n "$port" ] && break
  kill -0 "$vnc_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run.sh: the VNC server did not start:" >&2
  cat "$vnc_log" >&2
  exit 1
fi
echo "No display: korla-ct is served over VNC on this machine only. Connect a VNC viewer to 127.0.0.1:$port"
echo "(for example: vncviewer 127.0.0.1::$port; from another machine through an SSH tunnel to that port)."

DISPLAY=":$display_number" build/release/src/korla-ct
