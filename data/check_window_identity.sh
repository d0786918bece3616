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
# Xvfb writes its display's number once it takes connections; the script reads it
# from a pipe as it comes, and an Xvfb that ends first closes the pipe.
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
pids+=($!)
display=
read -r -t 60 display <"$folder/display" || true
if [[ ! $display =~ ^[0-9]+$ ]]; then
    if kill -0 "${pids[0]}" 2>/dev/null; then
        echo "Xvfb gave no display within 60 s; it wrote:"
    else
        echo "Xvfb ended before it gave a display; it wrote:"
    fi
    cat "$folder/xvfb.log"
    exit 1
fi
export DISPLAY=:$display
export XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config XDG_RUNTIME_DIR=$folder/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$program" "$@" >"$folder/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
name=$(basename "$program")
# Until the window is shown or the program ends, within a bound generous on a loaded
# machine.
timeout 60 xdotool search --sync --onlyvisible --class "$name" >"$folder/window" 2>/dev/null &
pids+=($!)
wait -n "$program_pid" "${pids[-1]}" || true
window=$(head -n 1 "$folder/window")
if [[ -z $window ]]; then
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "$name showed no window of class '$name' within 60 s; it wrote:"
    else
        echo "$name ended before it showed a window; it wrote:"
    fi
    cat "$folder/program.log"
    exit 1
fi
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
