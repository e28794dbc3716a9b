#!/usr/bin/env bash
# Runs vorlisk on a virtual display and checks that its message boxes really
# appear: each box is found, closed with a key press, and the process must
# then show the next one or end with the expected exit status.
#
#   message_box_test.sh VORLISK BOXES STATUS FIXTURE|- [ARGUMENTS...]
#
# FIXTURE is copied into the working directory under its own name.
set -u
vorlisk=$1 boxes=$2 expected_status=$3 fixture=$4
shift 4
work=$(mktemp -d)
xvfb_pid="" tool_pid=""
# The virtual display is waited for until it has ended, so that the next test
# never finds this display number free while this server still answers on it.
trap 'kill $xvfb_pid $tool_pid 2>/dev/null; [ -n "$xvfb_pid" ] && wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
[ "$fixture" != "-" ] && cp "$fixture" "$work/"

# The server picks a free display number itself and writes it once it
# accepts connections: no other server can take the number in between. It
# must not reset when its last client leaves: the probe below is a client,
# and the tool would find the server resetting and refusing connections.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 300); do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  number=$(head -n 1 "$work/display" 2>/dev/null)
  [ -n "$number" ] && DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=":$number"; break; }
  sleep 0.1
done
[ -n "$display" ] || { echo "Xvfb gave no display"; cat "$work/xvfb.log"; exit 1; }

(cd "$work" && DISPLAY=$display exec "$vorlisk" "$@" >"$work/out" 2>"$work/err") &
tool_pid=$!

# Waits for a visible window of the tool that is not `$1`; prints its id.
wait_for_box() {
  for _ in $(seq 1 300); do
    for w in $(DISPLAY=$display xdotool search --onlyvisible --class FLTK 2>/dev/null); do
      [ "$w" != "$1" ] && { echo "$w"; return 0; }
    done
    kill -0 "$tool_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

previous=""
for k in $(seq 1 "$boxes"); do
  window=$(wait_for_box "$previous") || { echo "message box $k did not appear"; cat "$work/err"; exit 1; }
  echo "message box $k: window $window"
  # Press Return in the box until it goes away: a key sent while the box is
  # still being set up can be lost.
  closed=""
  for _ in $(seq 1 20); do
    sleep 0.3
    DISPLAY=$display xdotool key --window "$window" Return >/dev/null 2>&1
    for _ in $(seq 1 30); do
      if ! DISPLAY=$display xdotool search --onlyvisible --class FLTK 2>/dev/null | grep -qx "$window"; then
        closed=yes; break
      fi
      sleep 0.1
    done
    [ -n "$closed" ] && break
  done
  [ -n "$closed" ] || { echo "message box $k could not be closed"; exit 1; }
  previous=$window
done

for _ in $(seq 1 300); do
  kill -0 "$tool_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$tool_pid" 2>/dev/null; then
  echo "the process did not end after its boxes were closed"; exit 1
fi
wait "$tool_pid"
status=$?
if [ "$status" -ne "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"; cat "$work/err"; exit 1
fi
echo "$boxes message box(es) shown and closed; exit status $status"
