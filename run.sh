#!/usr/bin/env bash
# Installs what is missing, builds a Release build, writes the installation values on first run
# and starts korla-ct. Without a display the window is served over VNC on this machine only (127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORLA_TESTS=OFF >/dev/null
cmake --build build/release

registry="${VELDRAN_REGISTRY:-${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct/registry.ini}"
export VELDRAN_REGISTRY="$registry"
tools/setup-install.sh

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

# No display: a virtual X server (no TCP, only clients with its fresh cookie), a small window manager (title bars:
# move, close) and a VNC server that listens on 127.0.0.1 only and asks for the password kept in the owner-only
# configuration folder. The servers and the window manager run in sessions of their own, so the terminal's Ctrl-C
# and hang-up do not reach them: Ctrl-C, SIGTERM and SIGHUP to run.sh are passed on to the program, which closes
# in order; when the program has ended (or the window was closed), run.sh stops the servers.
config_dir="$(dirname "$registry")"
vnc_password_file="$config_dir/vnc-password"
vnc_password_length=0
if [ -f "$vnc_password_file" ]; then
  vnc_password_length="$(wc -c <"$vnc_password_file")"
fi
if [ "$vnc_password_length" -lt 8 ]; then
  # VNC passwords use at most 8 characters; one shorter than that (written by an earlier run.sh) is replaced.
  if [ "$vnc_password_length" -gt 0 ]; then
    echo "run.sh: the VNC password in $vnc_password_file was shorter than 8 characters; a new one is made." >&2
  fi
  (umask 077; tools/vnc-password.sh >"$vnc_password_file")
fi
chmod 0600 "$vnc_password_file"

work_dir="$(mktemp -d)" # 0700: the cookie file stays the owner's
# True while the child process runs (an ended child that is not yet reaped does not count).
is_running() {
  local state=""
  if [ -r "/proc/$1/stat" ]; then
    read -r _ _ state _ <"/proc/$1/stat" 2>/dev/null || true
  fi
  [ -n "$state" ] && [ "$state" != Z ]
}
# Asks a child to end and kills it after $2 tenths of a second (3 s by default): the VNC server can hang in its
# own SIGTERM handler.
stop_child() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq "${2:-30}"); do
    is_running "$1" || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local pid
  # The program (only when run.sh ends before it: an error) is given time to close in order.
  if [ -n "${app_pid:-}" ]; then
    stop_child "$app_pid" 600
  fi
  for pid in "${vnc_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}"; do
    if [ -n "$pid" ]; then
      stop_child "$pid"
    fi
  done
  rm -rf "$work_dir"
}
# A signal while the program runs is passed on to it (it closes in order, and run.sh goes on waiting for it);
# before it runs, the signal ends run.sh.
on_signal() {
  if [ -n "${app_pid:-}" ]; then
    signalled=1
    kill -TERM "$app_pid" 2>/dev/null || true
  else
    exit "$1"
  fi
}
trap cleanup EXIT
trap 'on_signal 129' HUP
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

# A fresh cookie: the X server reads it at start (whatever display number an entry names) and the clients find
# it under the display number the server picks.
export XAUTHORITY="$work_dir/Xauthority"
cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
(umask 077; : >"$XAUTHORITY"; xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie")

# The X server picks a free display number itself and writes it when it accepts connections.
setsid Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1280x1024x24 -nolisten tcp 3>"$work_dir/display" \
  >"$work_dir/xvfb.log" 2>&1 &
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
xauth -q -f "$XAUTHORITY" add ":$display_number" MIT-MAGIC-COOKIE-1 "$cookie"
export DISPLAY=":$display_number"

if command -v openbox >/dev/null 2>&1; then
  setsid openbox >"$work_dir/wm.log" 2>&1 &
  wm_pid=$!
else
  echo "run.sh: openbox is missing (tools/install-deps.sh installs it): windows have no title bars." >&2
fi

setsid x11vnc -display "$DISPLAY" -auth "$XAUTHORITY" -localhost -autoport 5900 -passwdfile "$vnc_password_file" \
  -forever -shared -quiet >"$work_dir/vnc.log" 2>&1 &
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
echo "The VNC password is in $vnc_password_file. Closing the main window or Ctrl-C here stops everything."

# In the background so that a signal to run.sh is handled at once, not when the window closes. A wait that a
# signal cut short is waited again: the program is closing.
build/release/src/korla-ct &
app_pid=$!
while :; do
  signalled=0
  status=0
  wait "$app_pid" || status=$?
  [ "$signalled" = 1 ] || break
done
app_pid=""
exit "$status"
