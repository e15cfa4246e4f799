#!/usr/bin/env bash
# The simulator's window under an X server of its own (xvfb-run): the program reads its
# commands from this script through a pipe and says where things are; the clicks are
# synthetic X events from xdotool, as a person's would be.
# usage: window_test.sh PROGRAM WORK-FOLDER
set -uo pipefail
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
out="$work/output.txt"
: >"$out"

fail() {
  echo "FAILED: $*"
  echo "---- the program's output"
  cat "$out"
  [ -n "${WUMBLE_PID:-}" ] && kill "$WUMBLE_PID" 2>/dev/null
  exit 1
}

coproc WUMBLE { exec "$program" --window --data "$work/data" --fresh --password sample-secret \
  --audio-sink "fakesink sync=true" --snapshots "$work/snapshots" 2>"$work/stderr.txt"; }

send() { echo "$1" >&"${WUMBLE[1]}"; }

# Reads the program's lines until one matches (within SECONDS, default 60); the match is
# left in $matched. Answers 1 when the time is up and SECONDS was given.
await() {
  local pattern=$1 seconds=${2:-60} line
  while IFS= read -r -t "$seconds" line <&"${WUMBLE[0]}"; do
    echo "$line" >>"$out"
    if [[ $line =~ $pattern ]]; then
      matched=$line
      return 0
    fi
    if [[ $line =~ expectation\ was\ not\ met|could\ not\ be\ done|Sanitizer ]]; then
      fail "$line"
    fi
  done
  [ -n "${2:-}" ] && return 1
  fail "no line matched: $pattern"
}

# Clicks once where the program said; what the app does is then expected through the program.
click_once() {
  [[ $matched =~ at\ ([0-9]+),\ ([0-9]+)\ on\ the\ screen ]] || fail "no point in: $matched"
  xdotool mousemove --sync "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" click 1 || fail "xdotool"
}

# Clicks the screen point the program named ("... is at X, Y on the screen") until the line
# `then` comes: a window just shown may not take its first click.
click_named() {
  local then=$1 try
  [[ $matched =~ at\ ([0-9]+),\ ([0-9]+)\ on\ the\ screen ]] || fail "no point in: $matched"
  local x=${BASH_REMATCH[1]} y=${BASH_REMATCH[2]}
  for try in 1 2 3; do
    xdotool mousemove --sync "$x" "$y" || fail "xdotool"
    sleep 0.2
    xdotool click 1 || fail "xdotool"
    await "$then" 5 && return 0
  done
  fail "clicking $x, $y did not bring: $then"
}

await "ready: type a command"
# the sample account signs in as a person would, by its buttons and fields
send "expect scene LoginScene"
send "tap LoginPhone"
send "expect shown 忘记密码？"
send "tap 手机号"
send "type 13800138000"
send "tap 密码"
send "type sample-secret"
send "tap 登陆"
send "expect scene WumbleMainScene"
send "expect shown wumble_home_animal"

# a card of the control panel, clicked: it is laid on the phone and plays
send "locate control card 41"
await 'control "card 41" is at'
click_named "control> nfc 41"
send "expect playing 41"
send "locate control network off"
await 'control "network off" is at'
click_named "control> network off"

# the app's own buttons, clicked on the phone's screen: a card group, then a card's cover
send "locate wumble_home_animal"
await '"wumble_home_animal" is at'
click_once
send "expect scene WumbleCardListScene"
send "expect shown card 41"
send "locate card 41"
await '"card 41" is at'
click_once
send "expect scene WebViewScene"
send "snapshot card-page.png"
await "snapshot .*card-page.png"

send "screenshot window.png"
await "screenshot .*window.png"
send "quit"
await "wumble: leaving"
wait "$WUMBLE_PID"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
if grep -q "ERROR: .*Sanitizer\|runtime error" "$work/stderr.txt"; then
  cat "$work/stderr.txt"
  fail "a sanitizer spoke"
fi
echo "the window test passed"
