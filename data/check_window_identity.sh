#!/usr/bin/env bash
# Usage: check_window_identity.sh PROGRAM DESKTOP_FILE [ARGUMENT]...
# Starts PROGRAM with its ARGUMENTs on a virtual display of its own and reads its window as a task bar
# does: the window's class must be the StartupWMClass of DESKTOP_FILE, and the window
# must carry the program's own icon (64 x 64), not the toolkit's generic one.
# Exits 77, which the test counts as skipped, when Xvfb, xdotool or xprop is missing.
set -euo pipefail
program=$1
desktop_file=$2
shift 2
for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed; ./practice test installs it"; exit 77; }
done
folder=$(mktemp -d)
pids=()
finish() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT
exec {display_fd}>"$folder/display"
Xvfb -displayfd "$display_fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -s $folder/display ]] && break
    sleep 0.1
done
export DISPLAY=:$(head -n 1 "$folder/display")
export XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config XDG_RUNTIME_DIR=$folder/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$program" "$@" >/dev/null 2>&1 &
pids+=($!)
name=$(basename "$program")
window=$(timeout 60 xdotool search --sync --onlyvisible --class "$name" | head -n 1)
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
wanted=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
icon=$(xprop -id "$window" _NET_WM_ICON | sed -n '1s/.*Icon (\([0-9]* x [0-9]*\)).*/\1/p')
status=0
if [[ -z $wanted || $class != "$wanted" ]]; then
    echo "$name: the window's class is '$class', and its desktop entry's StartupWMClass is '$wanted'"
    status=1
fi
if [[ $icon != "64 x 64" ]]; then
    echo "$name: the window carries no icon of its own (_NET_WM_ICON: '$icon')"
    status=1
fi
exit "$status"
