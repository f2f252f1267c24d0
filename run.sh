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
  # A folder that already exists and is not korla-ct's own keeps its permissions.
  config_dir="$(dirname "$registry")"
  if [ ! -d "$config_dir" ] || [ "$config_dir" = "${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct" ]; then
    mkdir -p "$config_dir"
    chmod 0700 "$config_dir"
  fi
  mkdir -p "$data_dir/Profile" "$data_dir/Icons" "$data_dir/Install"
  if [ -d resources/images ]; then
    cp -r resources/images/. "$data_dir/Icons/"
  else
    echo "run.sh: resources/images is missing; $data_dir/Icons stays empty" >&2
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

# True when $DISPLAY names an X server that answers: its socket on this machine, or its TCP port on another.
x_display_answers() {
  local host="${DISPLAY%:*}" rest="${DISPLAY##*:}"
  local number="${rest%%.*}"
  if ! [[ "$number" =~ ^[0-9]+$ ]]; then
    return 0 # a form not read here: the program tries it
  fi
  if [ -z "$host" ] || [ "$host" = unix ]; then
    [ -S "/tmp/.X11-unix/X$number" ]
  else
    timeout 3 bash -c 'exec 3<>"/dev/tcp/$1/$2"' _ "$host" "$((6000 + number))" 2>/dev/null
  fi
}

# The program draws through X: a Wayland session without an X display (Xwayland) is served over VNC too.
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/release/src/korla-ct
fi
if [ -n "${DISPLAY:-}" ]; then
  if x_display_answers; then
    exec build/release/src/korla-ct
  fi
  echo "run.sh: the display $DISPLAY does not answer; serving the window over VNC instead." >&2
fi

# No display: a virtual X server (no TCP) and a VNC server that listens on 127.0.0.1 only. Whatever ends
# run.sh (the window closed, Ctrl-C, SIGTERM, SIGHUP) stops the program and both servers.
work_dir="$(mktemp -d)"
# True while the child process runs (an ended child that is not yet reaped does not count).
is_running() {
  local state=""
  if [ -r "/proc/$1/stat" ]; then
    read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null || true
  fi
  [ -n "$state" ] && [ "$state" != Z ]
}
# Asks a child to end and kills it after 3 s: the VNC server can hang in its own SIGTERM handler.
stop_child() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 30); do
    is_running "$1" || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local pid
  for pid in "${app_pid:-}" "${vnc_pid:-}" "${xvfb_pid:-}"; do
    if [ -n "$pid" ]; then
      stop_child "$pid"
    fi
  done
  rm -rf "$work_dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The X server picks a free display number itself and writes it when it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work_dir/display" >"$work_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
for _ in $(seq 100); do
  display_number="$(sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$work_dir/display" | head -n 1)"
  [ -n "$display_number" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display_number" ]; then
  echo "run.sh: the virtual X server did not start:" >&2
  cat "$work_dir/xvfb.log" >&2
  exit 1
fi

x11vnc -display ":$display_number" -localhost -autoport 5900 -nopw -forever -shared -quiet >"$work_dir/vnc.log" 2>&1 &
vnc_pid=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$work_dir/vnc.log" | head -n 1)"
  [ -n "$port" ] && break
  kill -0 "$vnc_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "run.sh: the VNC server did not start:" >&2
  cat "$work_dir/vnc.log" >&2
  exit 1
fi
echo "No display: korla-ct is served over VNC on this machine only. Connect a VNC viewer to 127.0.0.1:$port"
echo "(for example: vncviewer 127.0.0.1::$port; from another machine through an SSH tunnel to that port)."

# In the background so that a signal to run.sh is handled at once, not when the window closes.
DISPLAY=":$display_number" build/release/src/korla-ct &
app_pid=$!
status=0
wait "$app_pid" || status=$?
app_pid=""
exit "$status"
