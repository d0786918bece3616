# The scripted session that tools/screenshots.sh plays in pellmark for its pictures;
# sourced by that script, whose helpers (window_of, click, type_line, at, shoot) it uses.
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
