#!/bin/sh
# Runs a test program on a private X server under a real window manager
# (openbox), so that window activation and placement are the desktop's own
# and not the offscreen platform's. Usage: unter_openbox.sh PROGRAM [ARGS...]
set -u
ordner=$(mktemp -d)
xvfb=""
wm=""
aufraeumen() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$ordner"
}
trap aufraeumen EXIT

# The server picks a free display itself and names it once it takes clients.
# No reset when the last client leaves: the probe below may come and go
# before openbox has connected, and a reset drops openbox's connection.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$ordner/anzeige" 2>"$ordner/xvfb.log" &
xvfb=$!
while ! grep -q '^[0-9]' "$ordner/anzeige" 2>/dev/null; do
  kill -0 "$xvfb" 2>/dev/null || { cat "$ordner/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$ordner/anzeige")"
export DISPLAY

openbox --sm-disable >"$ordner/openbox.log" 2>&1 &
wm=$!
# Managed once the window manager has announced itself on the root window.
while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  kill -0 "$wm" 2>/dev/null || { cat "$ordner/openbox.log" >&2; exit 1; }
  sleep 0.05
done

QT_QPA_PLATFORM=xcb "$@"
