#!/usr/bin/env bash
# Plays a few scripted moves in each program under a virtual X server with a small
# window manager and writes a picture of each window into docs/.
set -euo pipefail

bin=${1:?usage: screenshots.sh <folder of the built programs> [program...]}
shift
programs=("$@")
((${#programs[@]})) || programs=(vorlash pellmark wardhold orbhunt scorebook)
out=docs
mkdir -p "$out"

# The programs record into a made-up record of their own, never the player's.
record_home=$(mktemp -d)
export XDG_DATA_HOME=$record_home/data XDG_CONFIG_HOME=$record_home/config XDG_STATE_HOME=$record_home/state
"$bin/record_sample" "$XDG_DATA_HOME/practice-suite/record.sqlite3" 20000 120

display=:47
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$record_home"' EXIT
for _ in $(seq 50); do
    [[ -e /tmp/.X11-unix/X${display#:} ]] && break
    sleep 0.1
done
export DISPLAY=$display
openbox >/dev/null 2>&1 &
sleep 1

# Positions come in twips, as the windows are designed: 15 twips to a pixel, below
# the menu bar where the window has one.
menu_bar=0
click() { # window x-twips y-twips
    xdotool mousemove --window "$1" $(($2 / 15)) $(($3 / 15 + menu_bar)) click 1
    sleep 0.3
}
type_line() {
    xdotool type --delay 15 "$1"
    xdotool key Return
    sleep 0.2
}
window_of() { timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
# Waits until `seconds` after the moment the first window of the program showed.
at() {
    local now
    now=$(date +%s.%N)
    sleep "$(awk -v shown="$shown" -v at="$1" -v now="$now" 'BEGIN { d = shown + at - now; print (d > 0 ? d : 0) }')"
}
shoot() { # window name
    # A window that another one covers comes forward for its picture.
    xdotool windowraise "$1"
    sleep 0.5
    import -frame -window "$1" "$out/$2.png"
    echo "wrote $out/$2.png"
}

play_orbhunt() {
    local w
    w=$(window_of '^Orbhunt$')
    shown=$(date +%s.%N)
    click "$w" 847 967 # Start Wisket
    click "$w" 4207 4342 # the input line
    # The wisket's first moves are the same in every run, one every 2 s from load.
    local moves=("::through the goal posts::" "::up::" "::loop the loop::")
    local second=2.2
    for move in "${moves[@]}"; do
        at "$second"
        type_line "$move"
        second=$(awk -v s="$second" 'BEGIN { print s + 2 }')
    done
    type_line "::catches::"
    shoot "$w" orbhunt
}

play_vorlash() {
    local w s
    w=$(window_of '^Vorlash V1.0')
    sleep 0.5
    menu_bar=22
    click "$w" 400 2377 # "1 sec"
    click "$w" 5047 4342 # the input line
    type_line "hits crassle at Bob arm"
    type_line "hits Bob arm"
    sleep 2.3
    type_line "hits crassle at Kai foot"
    sleep 1.3
    click "$w" 1087 907 # Open Script Rom
    s=$(window_of '^Script Rom$')
    type_line "hits crassle at Bob head"
    type_line "hits Bob head"
    sleep 1.3
    xdotool type --delay 15 "hits crassle at Kai"
    shoot "$s" vorlash-script-rom
    shoot "$w" vorlash
    menu_bar=0
}

play_pellmark() {
    local w s
    # The Script Rom window opens first and takes the focus.
    s=$(window_of '^Script Rom$')
    w=$(window_of '^Pellmark$')
    sleep 0.5
    click "$w" 300 2917 # "2 sec"
    click "$w" 4567 4342 # the input line
    type_line "approaches left goal"
    type_line "shoots left goal"
    type_line "scores left"
    sleep 4.3
    type_line "shoots right goal"
    sleep 4.3
    xdotool windowactivate --sync "$s"
    click "$s" 1627 2062 # the input line of Script Rom
    type_line "approaches center goal"
    sleep 4.3
    xdotool type --delay 15 "shoots center goal"
    shoot "$s" pellmark-script-rom
    shoot "$w" pellmark
}

play_wardhold() {
    local w
    w=$(window_of '^Wardhold$')
    sleep 0.5
    click "$w" 580 2497 # "FAST"
    # The first play drawn is the pass, the second a shot at the left goal.
    click "$w" 847 967 # Start Chaser
    click "$w" 4207 4342 # the input line
    sleep 7.8
    click "$w" 847 967
    shown=$(date +%s.%N)
    click "$w" 4207 4342
    at 4.7
    type_line "gets ready"
    at 6.2
    type_line "blocks left"
    at 8
    shoot "$w" wardhold
}

play_scorebook() {
    local w
    w=$(window_of '^Scorebook$')
    sleep 1.5
    xdotool key --window "$w" alt+4 # orbhunt's page
    shoot "$w" scorebook
}

for program in "${programs[@]}"; do
    if ! declare -F "play_$program" >/dev/null; then
        echo "no scripted session for $program" >&2
        continue
    fi
    "$bin/$program" >/dev/null 2>&1 &
    pid=$!
    "play_$program"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
