#!/bin/bash
# End-to-end run of Vestrel.exe and Quorlen.exe under Wine on virtual displays.
#
#   e2e/run_e2e.sh [DIR_WITH_EXES]        (default: build/win32)
#
# For each program and each of three Direct3D 11 implementations (Wine's own on its
# opengl back end, the default, and on its vulkan one; and dxvk, DXVK in place of Wine's
# d3d11 and dxgi) two sessions, each with its own Xvfb and Wine prefix, run side by side:
#   drawing  - window and caption, picture (clear colour, cube colours, motion), every
#              screenshot's pixels against the reference renderer's frames (frame_match
#              of the native build), Quorlen's arrow keys (a short press of each, one paint's
#              step; each held to its end of the range, 14 and 86; none typed into Notepad in
#              front), Alt+F4 and exit code 0;
#   no3d     - device creation fails for real (Direct3D switched off in Wine; on vulkan
#              and dxvk, no Vulkan driver): the three error boxes in order, then a window
#              that draws nothing, exit code 0;
# and for Vestrel three more (the entry and the release are the same in both programs):
#   show_command      - started maximised and minimised (opengl only);
#   quit_from_outside - a WM_QUIT with code 7 posted to its thread by another process;
#   fullscreen        - Alt+Enter: the full-screen picture against the reference (the
#                       buffers stretched to the screen; on vulkan shown unscaled at its
#                       top left); back: the picture again (against the reference too);
#                       Alt+Enter and Alt+F4; on dxvk, which does not act on
#                       Alt+Enter, the window must stay as it is, drawing, until Alt+F4;
# both of the last two end with exit code 0 and every object released (Wine's trace; on
# dxvk, every Vulkan object destroyed). Each dxvk session's log must show DXVK's version
# and its Vulkan device (or, without a driver, DXVK's own failure to make one).
# Screenshots and logs go to e2e/artifacts/<the folder's name>/ (win32, win32-clang).
# Exits non-zero on any failure.
# With the default folder, the programs are built first (the win32 preset), and so is the
# native build's frame_match in any case. JOBS=N runs at most N sessions at once (default:
# all of one implementation's); E2E_SERIAL=1 runs them one after another; E2E_ONLY=REGEX
# runs only the sessions whose PROGRAM-KIND-BACKEND matches (e.g. E2E_ONLY=drawing,
# E2E_ONLY='-(opengl|vulkan)$' leaves dxvk out).

set -u
# The header above is the usage; an argument it does not name is refused before
# anything is done.
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/usage.sh"
refuse_unknown_options run_e2e.sh "$@"
if [ $# -gt 1 ]; then
    echo "run_e2e.sh: it takes at most 1 argument (--help shows the usage): $*" >&2
    exit 2
fi
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
DEFAULT_EXE_DIR=$ROOT/build/win32
FRAME_MATCH=$ROOT/build/native/tests/frame_match
case "${JOBS:-}" in
    '' | [1-9] | [1-9][0-9]*) ;;
    *) echo "run_e2e.sh: JOBS must be a number, at least 1 (saw '$JOBS')" >&2; exit 2 ;;
esac
SESSION_JOBS=${JOBS:-}  # empty: no bound
[ "${E2E_SERIAL:-0}" = 1 ] && SESSION_JOBS=1

# What the run needs from the builds: the programs (made here when the folder is the
# default one), post_quit.exe beside them (for the quit_from_outside sessions), and the
# native build's frame_match.
# shellcheck source=e2e/build_preset.sh
source "$HERE/build_preset.sh"
build_what_is_needed() {
    [ -n "${1:-}" ] || build_preset win32
    build_preset native frame_match
}
if [ -n "${1:-}" ] && [ ! -d "$1" ]; then
    echo "run_e2e.sh: no directory $1" >&2
    exit 1
fi
build_what_is_needed "${1:-}"
EXE_DIR=$(cd "${1:-$DEFAULT_EXE_DIR}" 2>/dev/null && pwd) || {
    echo "run_e2e.sh: no directory ${1:-$DEFAULT_EXE_DIR}" >&2
    exit 1
}
# post_quit.exe only where a quit_from_outside session is to run (a release has none).
needed=(Vestrel Quorlen)
for backend in opengl vulkan dxvk; do
    [[ "Vestrel-quit_from_outside-$backend" =~ ${E2E_ONLY:-.} ]] && { needed+=(post_quit); break; }
done
for exe in "${needed[@]}"; do
    if [ ! -f "$EXE_DIR/$exe.exe" ]; then
        echo "run_e2e.sh: no $EXE_DIR/$exe.exe: build the whole preset of that folder (e.g. cmake --build --preset win32-clang)" >&2
        exit 1
    fi
done
ARTIFACTS=$HERE/artifacts/$(basename "$EXE_DIR")

VESTREL_CAPTION='Vestrel'
QUORLEN_CAPTION='Quorlen (skalowanie strzałkami góra i dół)'
ERROR_TEXTS=(
    'Nie udalo sie wywolac funkcji D3D11CreateDeviceAndSwapChain!'
    'Nie udalo sie wywolac metody IDXGISwapChain::GetBuffer!'
    'Nie udalo sie wywolac metody ID3D11Device::CreateRenderTargetView!'
)

EXIT_TIMEOUT=8       # seconds from closing the window to the end of the process (a traced
                     # release on two busy cores has taken over 3 s)
FIRST_FRAMES=1      # seconds after the first present before the first screenshot
FIRST_PRESENT_TIMEOUT=15  # seconds the first present may take once the window is there

# shellcheck source=e2e/window_tools.sh
source "$HERE/window_tools.sh"

picture() { python3 "$HERE/picture.py" "$@"; }

# ---- helpers used inside a session (a subshell whose output goes to its log) ----

pass() { echo "PASS $*"; echo "PASS $*" >>"$RESULTS"; }
fail() { echo "FAIL $*"; echo "FAIL $*" >>"$RESULTS"; }
same() {  # same NAME SEEN EXPECTED
    if [ "$2" = "$3" ]; then
        pass "$1"
    else
        fail "$1: saw \"$2\", expected \"$3\""
    fi
}
check() {  # check NAME COMMAND...: PASS or FAIL by the command's status, with its output
    local name=$1 output
    shift
    if output=$("$@" 2>&1); then
        pass "$name${output:+: $output}"
    else
        fail "$name${output:+: $output}"
    fi
}

# What the screen shows, for a failure report: the visible named windows and a screenshot.
report_screen() {
    local id
    echo "  visible windows:"
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "    $id \"$(xdotool getwindowname "$id")\" at $(window_rect "$id")"
    done
    shoot "failure-$1" "0,0,1024,768" && echo "  screenshot: $SHOTS/failure-$1.png"
}

shoot() {  # shoot NAME RECT: screenshot, kept as NAME.png of the rectangle (the window)
    screenshot "$1"
    picture save "$SHOTS/$1.xwd" "$2" "$SHOTS/$1.png"
}

# scene SHOT DESCRIPTION [FLAGS...]: the picture checks of picture.py on the client area
# (only colours Direct3D's rules allow there: a face's gradient with a UNORM rounding of
# 0.6 level, a sliver's colour carried past its gradient's end only on an edge between two
# regions); frame holds the same screenshot against the reference renderer's frame, by the
# rules of frame_comparison.h. COVERAGE receives the share of the client area that is not
# the clear colour.
scene() {
    local shot=$1 description=$2 output
    shift 2
    if output=$(picture scene "$SHOTS/$shot.xwd" "$CLIENT" "$@" 2>&1); then
        pass "$description: $output"
    else
        fail "$description: $output"
    fi
    COVERAGE=$(echo "$output" | sed -n 's/^coverage=\([0-9.]*\).*/\1/p')
}

# Until the client area shows more than the class's white background: the first present.
wait_for_first_present() {
    local deadline
    deadline=$(deadline_in "$FIRST_PRESENT_TIMEOUT")
    while before "$deadline"; do
        xwd -root -silent >"$SHOTS/waiting.xwd"
        picture blank "$SHOTS/waiting.xwd" "$CLIENT" >/dev/null || return 0
        sleep 0.2
    done
    echo "NOTE no present within $FIRST_PRESENT_TIMEOUT s of the window"
}

# short_press KEY WINDOW_RECT: a press of KEY that one paint sees (e2e/key_press.py stops
# the program while it lets the key go; when a paint more saw it, the stop came late on a
# busy machine, and a press is tried again, up to SHORT_PRESS_TRIES in all), then the
# picture after it.
SHORT_PRESS_TRIES=8
short_press() {
    local key=$1 name=short_${1,,} output try late=''
    xdotool windowfocus "$WINDOW"
    sleep 0.1
    for ((try = 1; try <= SHORT_PRESS_TRIES; try++)); do
        output=$(python3 "$HERE/key_press.py" tap "$SHOTS/wine.log" "$PID" "$key" 2>&1) && break
        late="$late ${output%% *}"
    done
    if [ "$try" -le "$SHORT_PRESS_TRIES" ]; then
        pass "a short press of $key: one paint saw it (press $try${late:+; paints that saw those before:$late}), distance ${output#* } by the trace"
    else
        fail "a short press of $key: none of $SHORT_PRESS_TRIES presses was seen by one paint alone (paints that saw them:$late)"
    fi
    sleep 0.2
    shoot "$name" "$2"
    scene "$name" "after a short press of $key: face colours only"
    frame "$name" "after a short press of $key"
}

# hold_to KEY DISTANCE WINDOW_RECT [SCENE_FLAGS...]: KEY held until the trace gives DISTANCE
# (an end of the range) and a few paints more, then the picture there.
hold_to() {
    local key=$1 distance=$2 rect=$3 output
    shift 3
    xdotool windowfocus "$WINDOW"
    sleep 0.1
    output=$(python3 "$HERE/key_press.py" hold "$SHOTS/wine.log" "$key" "$distance" 2>&1)
    same "holding $key to $distance and on: the distance by the trace" "${output#* }" "$distance"
    sleep 0.2
    shoot "after_${key,,}" "$rect"
    scene "after_${key,,}" "after holding $key: face colours only" "$@"
    frame "after_${key,,}" "after holding $key to $distance"
}

# Starts the program; sets PID and WINDOW (its main window), or fails the session.
start_program() {
    local started
    started=$(now)
    if start_with_window; then
        pass "window \"$CAPTION\" visible $(since "$started") s after start"
    else
        fail "no visible window named \"$CAPTION\" within $WINDOW_TIMEOUT s"
        sed 's/^/  wine: /' "$SHOTS/wine.log" | tail -n 20
        report_screen start
        return 1
    fi
}

# ---- the sessions ----

# Vestrel's screenshots are taken where they show faces no earlier one showed, until each of
# the six has been in one (at most three show at once, so it takes two screenshots or more):
# the reference's corners give the first tick count ahead whose frames, to
# VESTREL_SHOT_REACH ticks on, all show such a face; the screenshot is taken when the trace
# reaches it (again later, if the ticks went past half that reach meanwhile), and the frames
# of the ticks it may show, by the trace, then say which faces it holds. The pictures are
# checked after the last one: on two busy cores that work took seconds, in which the cube
# turned past the moments sought. Within VESTREL_SHOTS_TIMEOUT s at most.
VESTREL_SHOT_REACH=40
VESTREL_SHOTS_TIMEOUT=60
VESTREL_SHOT_NAMES=(first second third fourth fifth sixth seventh eighth ninth tenth)
client_size() { echo "$CLIENT" | awk -F, '{ print $3 "x" $4 }'; }
faces_in_every_frame() {  # faces_in_every_frame FROM:TO: the faces every frame of those ticks shows
    "$FRAME_MATCH" --program Vestrel --client "$(client_size)" --faces "$1" | sed 's/^faces in every frame: //'
}
vestrel_screenshots() {  # vestrel_screenshots WINDOW_RECT
    local seen=' ' shots=0 next face deadline name window n befores=() afters=()
    deadline=$(deadline_in "$VESTREL_SHOTS_TIMEOUT")
    while [ "$shots" -lt ${#VESTREL_SHOT_NAMES[@]} ] && [ "$(echo "$seen" | wc -w)" -lt 6 ] && before "$deadline"; do
        # A few ticks ahead of now: the search itself takes some.
        next=$("$FRAME_MATCH" --program Vestrel --client "$(client_size)" --next-shot $(($(traced_ticks) + 5)) \
            --reach "$VESTREL_SHOT_REACH" --seen "$seen") || break
        next=${next#next shot: }
        wait_for_tick "$next"
        [ "$(traced_ticks)" -le $((next + VESTREL_SHOT_REACH / 2)) ] || continue
        name=${VESTREL_SHOT_NAMES[shots]}
        shots=$((shots + 1))
        screenshot "$name"
        befores+=("$TRACED_BEFORE") afters+=("$TRACED_AFTER")
        window=$(python3 "$HERE/motion_trace.py" frame "$SHOTS/wine.log" "$TRACED_BEFORE" "$TRACED_AFTER") &&
            for face in $(faces_in_every_frame "${window% *}"); do
                [[ "$seen" = *" $face "* ]] || seen="$seen$face "
            done
        echo "$name screenshot: ticks ${window% *}, faces seen so far:$seen"
    done
    for ((n = 0; n < shots; n++)); do
        name=${VESTREL_SHOT_NAMES[n]} TRACED_BEFORE=${befores[n]} TRACED_AFTER=${afters[n]}
        picture save "$SHOTS/$name.xwd" "$1" "$SHOTS/$name.png"
        # The one cube always covers the centre; Quorlen's grid has gaps there.
        scene "$name" "$name picture: the Vestrel picture inside the clear colour, face colours only" \
            --clear-border --centre
        frame "$name" "$name picture"
    done
}

# GetAsyncKeyState reports the whole desktop's keyboard: Down held while Notepad is in
# front must leave the grid where it was, and once a click brings Quorlen back in front,
# Down moves it again (the next step of the session).
keys_of_another_program() {  # keys_of_another_program WINDOW_RECT
    local kept
    if ! start_notepad_beside; then
        fail "Notepad did not open beside the window (its log: $SHOTS/notepad.log)"
        return
    fi
    kept=$(traced_distance)
    click_window "$NOTEPAD_WINDOW"
    xdotool keydown Down
    sleep 1
    xdotool keyup Down
    sleep 0.2
    shoot other_in_front "$1"
    same "Down held for 1 s in Notepad, in front: the distance stays $kept" "$(traced_distance)" "$kept"
    frame other_in_front "with Down held in Notepad" "$kept"
    click_window "$WINDOW"
    wine taskkill /im notepad.exe >/dev/null 2>&1
    wait "$NOTEPAD_PID" 2>/dev/null
}

drawing_session() {
    local rect
    LAUNCHED=$(now)
    start_motion_trace || { fail "cannot set Wine's relay trace up (RelayInclude)"; return; }
    start_program || return
    check "the frame timer and the paints, by Wine's relay trace" python3 "$HERE/motion_trace.py" timer "$SHOTS/wine.log"
    same "window name as the window manager sees it" "$(xdotool getwindowname "$WINDOW")" "$CAPTION"
    rect=$(window_rect "$WINDOW")
    same "window size 800 x 600 (frame included)" "${rect#*,*,}" "800,600"
    CLIENT=$(client_rect "$WINDOW")
    echo "window at $rect, client area at $CLIENT"

    wait_for_first_present
    if [ "$PROGRAM" = Vestrel ]; then
        vestrel_screenshots "$rect"
    else
        sleep "$FIRST_FRAMES"
        shoot first "$rect"
        scene first "first picture: the $PROGRAM picture inside the clear colour, face colours only" --clear-border
        frame first "first picture"
        sleep 0.5
        shoot second "$rect"
        scene second "second picture: the same" --clear-border
        frame second "second picture"
    fi
    check "the picture moves between the first two screenshots" \
        picture differ "$SHOTS/first.xwd" "$SHOTS/second.xwd" "$CLIENT"

    if [ "$PROGRAM" = Quorlen ]; then
        local start=$COVERAGE
        # A short press of each arrow, one paint's step each (26, then 25 again), and each
        # end of the range, held to (14, then 86) and a few paints past: every kind of
        # picture the keys give, each against the reference at the traced tick and distance.
        short_press Up "$rect"
        short_press Down "$rect"
        keys_of_another_program "$rect"
        hold_to Down 14 "$rect"
        check "holding Down: the grid covers more ($start -> $COVERAGE)" \
            calc -v a="$start" -v b="$COVERAGE" 'BEGIN { exit !(b > a * 1.5) }'
        hold_to Up 86 "$rect" --clear-border
        check "holding Up: the grid covers less ($start -> $COVERAGE)" \
            calc -v a="$start" -v b="$COVERAGE" 'BEGIN { exit !(b < a / 2) }'
    fi
    close_and_check_exit "$WINDOW"
}

no3d_session() {
    if [ "$BACKEND" != opengl ]; then
        wine_env_hide_vulkan_drivers
    else
        wine_env_disable_direct3d || { fail "cannot switch Wine's Direct3D renderer to no3d"; return; }
    fi
    local started box previous="" n trace text rect
    started=$(now)
    # Wine's message-box trace names each box's text as the box opens.
    WINEDEBUG=-all,trace+msgbox wine "$EXE" 2>"$SHOTS/wine.log" &
    PID=$!
    for n in 1 2 3; do
        if ! box=$(wait_for_new_window "$CAPTION" "$previous"); then
            fail "error box $n did not appear within $WINDOW_TIMEOUT s"
            report_screen "box$n"
            return
        fi
        sleep 0.3
        trace=$(grep -a 'msgbox:MSGBOX_OnInit' "$SHOTS/wine.log")
        text=$(echo "$trace" | sed -n "${n}s/.*MSGBOX_OnInit L\"\\(.*\\)\"\$/\\1/p")
        same "error box $n at $(since "$started") s: title | boxes so far | text = $CAPTION | $n | ${ERROR_TEXTS[n - 1]}" \
            "$(xdotool getwindowname "$box") | $(echo "$trace" | grep -c .) | $text" \
            "$CAPTION | $n | ${ERROR_TEXTS[n - 1]}"
        rect=$(window_rect "$box")
        check "error box $n is a box, not the main window ($rect)" test "${rect#*,*,}" != "800,600"
        shoot "box$n" "$rect"
        check "error box $n shows the stop icon" picture stop-icon "$SHOTS/box$n.xwd" "$rect"
        xdotool windowfocus "$box"
        sleep 0.1
        xdotool key Return
        wait_until_gone "$CAPTION" "$box" || fail "error box $n did not close on Return"
        previous=$box
    done
    if ! WINDOW=$(wait_for_new_window "$CAPTION" "$previous"); then
        fail "no window after the error boxes"
        report_screen window
        return
    fi
    rect=$(window_rect "$WINDOW")
    same "after the boxes the 800 x 600 window opens" "${rect#*,*,}" "800,600"
    sleep 1
    shoot no_device "$rect"
    same "no further error box: boxes in all" "$(grep -ac 'msgbox:MSGBOX_OnInit' "$SHOTS/wine.log")" 3
    check "the window draws nothing" picture blank "$SHOTS/no_device.xwd" "$(client_rect "$WINDOW")"
    close_and_check_exit "$WINDOW"
}

# The show command of the process start reaches ShowWindow: `start /max` and `start /min`
# (whose /wait hands back the program's exit code).
show_command_session() {
    local mode rect r
    for mode in max min; do
        wine start /wait "/$mode" /unix "$EXE" 2>>"$SHOTS/wine.log" &
        PID=$!
        if ! WINDOW=$(wait_for_new_window "$CAPTION" ""); then
            fail "started with /$mode: no visible window within $WINDOW_TIMEOUT s"
            report_screen "$mode"
            return
        fi
        sleep 0.5
        rect=$(window_rect "$WINDOW")
        shoot "$mode" "$rect"
        IFS=, read -r -a r <<<"$rect"
        if [ "$mode" = max ]; then
            check "started with /max: the window covers the 1024 x 768 screen ($rect)" \
                test "${r[2]}" -ge 1024 -a "${r[3]}" -ge 768
        else
            check "started with /min: only the minimised caption shows ($rect)" \
                test "${r[2]}" -lt 800 -a "${r[3]}" -lt 100
        fi
        close_and_check_exit "$WINDOW" taskkill
    done
}

# post_quit.exe, from another process, posts WM_QUIT with code 7 to the program's thread:
# the loop ends with the window still open, which the program must destroy itself.
quit_from_outside_session() {
    WINE_TRACE=$RELEASE_TRACE
    start_program || return
    sleep "$FIRST_FRAMES"
    close_and_check_exit "$WINDOW" "WM_QUIT 7"
    check_released
}

# Every object given back, by the trace of RELEASE_TRACE: Wine's reference counts, or on
# DXVK the Vulkan objects behind the Direct3D ones.
check_released() {  # check_released [--windowed-first]
    if [ "$BACKEND" = dxvk ]; then
        check "every Direct3D object is given back (every Vulkan object DXVK made is destroyed)" \
            python3 "$HERE/vulkan_teardown.py" "$SHOTS/wine.log"
    elif [ -n "${1:-}" ]; then
        check "closed in full screen: windowed before its release, every object given back (Wine's trace)" \
            python3 "$HERE/wine_refcounts.py" "$SHOTS/wine.log" --windowed-first
    else
        check "every Direct3D object is given back (Wine's reference-count trace)" \
            python3 "$HERE/wine_refcounts.py" "$SHOTS/wine.log"
    fi
}

# alt_enter WINDOW EXPECTED: DXGI switches the swap chain to full screen or back. Waits
# (up to ALT_ENTER_TIMEOUT s) until screen_state of the window is EXPECTED and prints what
# it is then: on two busy cores the switch can take seconds.
ALT_ENTER_TIMEOUT=8
screen_state() {  # screen_state WINDOW: the client rectangle; in a window, the window's before it
    local client
    client=$(client_rect "$1")
    if [ "$client" = 0,0,1024,768 ]; then
        echo "full screen"
    else
        echo "window $(window_rect "$1"), client $client"
    fi
}
alt_enter_changes() {  # alt_enter_changes WINDOW BEFORE: Alt+Enter, then the first state other than BEFORE, or BEFORE
    local deadline seen
    xdotool windowfocus "$1"
    sleep 0.1
    xdotool key alt+Return
    deadline=$(deadline_in "$ALT_ENTER_TIMEOUT")
    while seen=$(screen_state "$1") && [ "$seen" = "$2" ] && before "$deadline"; do
        sleep 0.1
    done
    echo "$seen"
}
alt_enter() {
    local deadline seen
    xdotool windowfocus "$1"
    sleep 0.1
    xdotool key alt+Return
    deadline=$(deadline_in "$ALT_ENTER_TIMEOUT")
    while seen=$(screen_state "$1") && [ "$seen" != "$2" ] && before "$deadline"; do
        sleep 0.1
    done
    echo "$seen"
}

# Alt+Enter makes the client area the whole 1024 x 768 screen; a second one brings the
# window back as it was, still drawing. Both pictures are held against the reference at
# the ticks Wine's relay trace gives: in full screen (swap-chain Flags 0: the display mode
# stays, the window covers the desktop and the buffers keep their size) the buffers'
# frame, drawn with the screen's aspect, stretched to the screen. Closed in full screen,
# the swap chain must go back to a window before it is released.
# NOTE: DXVK does not act on Alt+Enter (it watches no window's keys): there the window
# stays as it is (watched for ALT_ENTER_TIMEOUT s, the time a switch may take elsewhere),
# still drawing, and the close happens in a window.
fullscreen_session() {
    local rect centre='' windowed windowed_client after
    [ "$PROGRAM" = Vestrel ] && centre=--centre
    WINE_TRACE=$RELEASE_TRACE
    LAUNCHED=$(now)
    start_motion_trace || { fail "cannot set Wine's relay trace up (RelayInclude)"; return; }
    start_program || return
    rect=$(window_rect "$WINDOW")
    CLIENT=$(client_rect "$WINDOW")
    BUFFERS=$(client_size) windowed_client=$CLIENT
    # DXGI sees Alt+Enter through the window's messages once the swap chain presents.
    wait_for_first_present
    sleep 0.5
    windowed=$(screen_state "$WINDOW")
    if [ "$BACKEND" = dxvk ]; then
        after="after Alt+Enter"
        same "Alt+Enter on DXVK: the window stays as it is for $ALT_ENTER_TIMEOUT s (DXVK does not switch)" \
            "$(alt_enter_changes "$WINDOW" "$windowed")" "$windowed"
    else
        after="after Alt+Enter twice"
        same "Alt+Enter: the client area is the whole 1024 x 768 screen" "$(alt_enter "$WINDOW" "full screen")" "full screen"
        sleep 0.5
        CLIENT=0,0,1024,768
        shoot fullscreen "$CLIENT"
        # NOTE: Wine's Vulkan back end does not stretch the buffers in full screen: it shows
        # them as they are at the screen's top left, the rest of the screen white (seen in
        # every run). Their picture is judged there, as the buffers hold it.
        [ "$BACKEND" = vulkan ] && PRESENTATION=unscaled
        frame fullscreen "in full screen${PRESENTATION:+ (shown $PRESENTATION)}"
        PRESENTATION=
        CLIENT=$windowed_client
        same "Alt+Enter again: the window and its client area are back" "$(alt_enter "$WINDOW" "$windowed")" "$windowed"
        sleep 0.5
    fi
    shoot back "$rect"
    scene back "$after: the $PROGRAM picture inside the clear colour" --clear-border $centre
    frame back "$after"
    sleep 0.5
    shoot back_later "$rect"
    check "$after the picture moves" picture differ "$SHOTS/back.xwd" "$SHOTS/back_later.xwd" "$CLIENT"
    if [ "$BACKEND" != dxvk ]; then
        same "Alt+Enter a third time: full screen again" "$(alt_enter "$WINDOW" "full screen")" "full screen"
    fi
    close_and_check_exit "$WINDOW"
    check_released --windowed-first  # on DXVK: every Vulkan object destroyed
}

# DXVK's own log (DXVK_LOG_LEVEL=info, on stderr, so in wine.log) names its version and
# the Vulkan device it made, or its failure to make one: without them the session ran on
# something else, e.g. Wine's own d3d11.
check_dxvk_log() {
    local log=$SHOTS/wine.log version device what
    version=$(grep -a -m1 '^info:  DXVK: ' "$log" | sed 's/^info:  //')
    if [ "$KIND" = no3d ]; then
        what="failure to make a device"
        device=$(grep -a -m1 '^err:   D3D11CreateDevice: ' "$log" | sed 's/^err:   //')
    else
        what="Vulkan device"
        device=$(grep -a -m1 '^info:    Device : ' "$log" | sed 's/^info:    Device : /Vulkan device /')
    fi
    if [ -n "$version" ] && [ -n "$device" ]; then
        pass "on DXVK, by its log: $version; $device"
    else
        fail "on DXVK: expected its version line and its $what in $log; saw ${version:-no version line}; ${device:-no such line}"
    fi
}

# Lavapipe and DXVK each start a thread per core unless told; a few sessions at once on
# two cores would starve.
LAVAPIPE_THREADS=2
DXVK_COMPILER_THREADS=1

# run_session PROGRAM CAPTION KIND BACKEND: one session in a subshell with its own display
# and prefix; the vulkan and dxvk sessions' folders end in -vulkan and -dxvk.
run_session() (
    PROGRAM=$1 CAPTION=$2 KIND=$3 BACKEND=$4
    EXE=$EXE_DIR/$PROGRAM.exe
    SHOTS=$ARTIFACTS/$PROGRAM-$KIND
    [ "$BACKEND" = opengl ] || SHOTS=$SHOTS-$BACKEND
    RELEASE_TRACE=+d3d11,+dxgi
    open_session_folder
    local started
    started=$(now)
    echo "== $PROGRAM, $KIND session, $BACKEND back end"
    [ "$BACKEND" = opengl ] || export LP_NUM_THREADS=$LAVAPIPE_THREADS
    if [ "$BACKEND" = dxvk ]; then
        E2E_DXVK=1
        RELEASE_TRACE=+vulkan
        export DXVK_LOG_LEVEL=info DXVK_LOG_PATH=none DXVK_CONFIG="dxvk.numCompilerThreads = $DXVK_COMPILER_THREADS"
    fi
    start_session_environment || exit
    if [ "$BACKEND" = vulkan ] && ! wine_env_use_vulkan; then
        fail "cannot switch Wine's Direct3D renderer to vulkan"
        exit
    fi
    echo "display $DISPLAY, prefix $WINEPREFIX, ready after $(since "$started") s"
    "${KIND}_session"
    [ "$BACKEND" = dxvk ] && check_dxvk_log
    check_shared_files
    # The PNG files stay; the raw screenshots are 3 MB each.
    rm -f "$SHOTS"/*.xwd
    echo "session took $(since "$started") s"
)

# wait_for_a_slot: with SESSION_JOBS set, waits until fewer than that many sessions run.
wait_for_a_slot() {
    [ -n "$SESSION_JOBS" ] || return 0
    while [ "$(jobs -rp | wc -l)" -ge "$SESSION_JOBS" ]; do
        wait -n
    done
}

# prepare_dxvk: makes the DXVK prefix (and fetches DXVK) once, before its sessions copy it.
prepare_dxvk() {
    # shellcheck source=e2e/wine_env.sh
    (E2E_DXVK=1 && source "$HERE/wine_env.sh" && wine_env_ensure_base_prefix) ||
        echo "FAIL: cannot make the DXVK prefix (scripts/make-wine-prefix.sh --unmanaged --dxvk): its sessions will fail"
}

# count_by_backend FOLDER...: "opengl 70/70, vulkan 58/58, dxvk 66/66", checks passed of
# those run, by the folders' names.
count_by_backend() {
    local backend folder passed total text=
    for backend in opengl vulkan dxvk; do
        passed=0 total=0
        for folder in "$@"; do
            case "$folder" in
                *-vulkan) [ "$backend" = vulkan ] || continue ;;
                *-dxvk) [ "$backend" = dxvk ] || continue ;;
                *) [ "$backend" = opengl ] || continue ;;
            esac
            passed=$((passed + $(grep -c '^PASS' "$folder/results")))
            total=$((total + $(grep -cE '^(PASS|FAIL)' "$folder/results")))
        done
        [ "$total" -eq 0 ] || text="${text:+$text, }$backend $passed/$total"
    done
    echo "$text"
}

main() {
    local started sessions=() pids=() folders=() s program caption kind backend folder
    started=$(now)
    mkdir -p "$ARTIFACTS"
    prepare_sessions
    echo "programs from $EXE_DIR; sessions at once: ${SESSION_JOBS:-all of one back end}"
    # One back end after the other: all sessions at once would starve a small machine.
    for backend in opengl vulkan dxvk; do
        sessions=("Vestrel|$VESTREL_CAPTION|drawing" "Quorlen|$QUORLEN_CAPTION|drawing"
            "Vestrel|$VESTREL_CAPTION|no3d" "Quorlen|$QUORLEN_CAPTION|no3d")
        # The entry function is the same in both programs: one of them shows it.
        [ "$backend" = opengl ] && sessions+=("Vestrel|$VESTREL_CAPTION|show_command")
        sessions+=("Vestrel|$VESTREL_CAPTION|quit_from_outside" "Vestrel|$VESTREL_CAPTION|fullscreen")
        pids=()
        for s in "${sessions[@]}"; do
            IFS='|' read -r program caption kind <<<"$s"
            [[ "$program-$kind-$backend" =~ ${E2E_ONLY:-.} ]] || continue
            [ "$backend" = dxvk ] && [ ${#pids[@]} -eq 0 ] && prepare_dxvk
            wait_for_a_slot
            run_session "$program" "$caption" "$kind" "$backend" &
            pids+=($!)
            folder=$ARTIFACTS/$program-$kind
            [ "$backend" = opengl ] || folder=$folder-$backend
            folders+=("$folder")
        done
        [ ${#pids[@]} -gt 0 ] || continue
        echo "the $backend back end's ${#pids[@]} sessions are running ($(since "$started") s)"
        wait "${pids[@]}"
        echo "the $backend back end's sessions have ended ($(since "$started") s)"
    done
    pids=()
    for folder in "${folders[@]}"; do
        if [ -s "$folder/frames" ]; then
            wait_for_a_slot
            # Vestrel's drawing sessions are shot where their frames show every face.
            case "$folder" in
                */Vestrel-drawing*) match_frames "$folder" every-face & ;;
                *) match_frames "$folder" & ;;
            esac
            pids+=($!)
        fi
    done
    echo "matching the screenshots against the reference renderer's frames"
    [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}"
    collect_sessions "${folders[@]}"
    echo "artifacts in $ARTIFACTS; all sessions took $(since "$started") s"
    echo "e2e: $PASSED passed, $FAILED failed; passed of those run, by implementation: $(count_by_backend "${folders[@]}")"
    [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
}

main
