#!/bin/sh
# Runs a test binary on a private X server and session bus with a throw-away home.
# The server picks a free display itself (-displayfd): choosing one beforehand, as xvfb-run -a
# does, races with other servers starting at the same time.
set -e
home=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
mkfifo "$home/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
# Blocks until the server has written its display number, or ends empty if it failed.
read -r display <"$home/display" || true
if [ -z "$display" ]; then
  cat "$home/xvfb.log" >&2
  echo "under_xvfb: Xvfb did not start" >&2
  exit 1
fi
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" no_proxy=127.0.0.1,localhost \
WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1 NO_AT_BRIDGE=1 DISPLAY=":$display" \
  dbus-run-session -- "$@"
