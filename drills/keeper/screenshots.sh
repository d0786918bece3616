# The scripted session that tools/screenshots.sh plays in wardhold for its pictures;
# sourced by that script, whose helpers (window_of, click, type_line, at, shoot) it uses.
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
