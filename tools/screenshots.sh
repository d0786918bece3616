#!/usr/bin/env bash
# Plays a few scripted moves in each program under a virtual X server with a small
# window manager and writes a picture of each window into docs/.
set -euo pipefail

bin=${1:?usage: screenshots.sh <folder of the built programs> [program...]}
shift
programs=("$@")
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Each drill of drills/list.txt plays the session in its folder's screenshots.sh.
listed=()
while read -r folder program _; do
    [[ -z $folder || $folder == \#* ]] && continue
    listed+=("$program")
    if [[ -f "$source_dir/drills/$folder/screenshots.sh" ]]; then
        # shellcheck source=/dev/null
        source "$source_dir/drills/$folder/screenshots.sh"
    fi
done <"$source_dir/drills/list.txt"
((${#programs[@]})) || programs=("${listed[@]}" scorebook)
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
