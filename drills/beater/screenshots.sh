# The scripted session that tools/screenshots.sh plays in vorlash for its pictures;
# sourced by that script, whose helpers (window_of, click, type_line, at, shoot) it uses.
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
