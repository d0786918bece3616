# The scripted session that tools/screenshots.sh plays in orbhunt for its pictures;
# sourced by that script, whose helpers (window_of, click, type_line, at, shoot) it uses.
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
