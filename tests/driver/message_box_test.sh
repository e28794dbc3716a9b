#!/usr/bin/env bash
# Runs vorlisk with no argument on a virtual display: the usage box must really
# appear, a key press must close it, and the process must then exit with 0.
set -u
vorlisk=$1
work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null; kill "$tool_pid" 2>/dev/null; rm -rf "$work"' EXIT

# Find a free display number.
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 300); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done

DISPLAY=$display "$vorlisk" >"$work/out" 2>"$work/err" &
tool_pid=$!

# Wait for a visible window of the tool, then press Return in it.
window=""
for _ in $(seq 1 300); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$tool_pid" 2>/dev/null | head -n 1)
  [ -z "$window" ] && window=$(DISPLAY=$display xdotool search --onlyvisible --class FLTK 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no message box appeared"; cat "$work/err"; exit 1
fi
echo "message box window: $window ($(DISPLAY=$display xdotool getwindowname "$window" 2>/dev/null))"
if ! kill -0 "$tool_pid" 2>/dev/null; then
  echo "the process ended before the box was closed"; exit 1
fi
DISPLAY=$display xdotool windowactivate --sync "$window" >/dev/null 2>&1 || DISPLAY=$display xdotool windowfocus --sync "$window" >/dev/null 2>&1
DISPLAY=$display xdotool key --window "$window" Return

for _ in $(seq 1 300); do
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$tool_pid" 2>/dev/null; then
  echo "the process did not end after the box was closed"; exit 1
fi
wait "$tool_pid"
status=$?
if [ "$status" -ne 0 ]; then echo "exit status $status, expected 0"; cat "$work/err"; exit 1; fi
if [ -s "$work/err" ]; then echo "unexpected standard error:"; cat "$work/err"; exit 1; fi
echo "usage box shown and closed; exit status 0"
