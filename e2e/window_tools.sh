# shellcheck shell=bash
# Sourced by the end-to-end scripts: timing and the X windows of a program under Wine.
# Needs DISPLAY (wine_env.sh) and xdotool, xwininfo; start_with_window needs the sourcing
# script's EXE, CAPTION and SHOTS; close_and_check_exit its pass and fail, EXIT_TIMEOUT,
# PROGRAM and PID; frame and match_frames FRAME_MATCH; the session functions at the end
# HERE, SHOTS, EXE, pass and fail.
# Run rather than sourced, it does nothing but say so.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    echo "e2e/window_tools.sh: sourced by the end-to-end scripts, not run: it has nothing to do on its own" >&2
    exit 2
fi

WINDOW_TIMEOUT=${WINDOW_TIMEOUT:-20}  # seconds until a window must be there (a cold Wine start is slow)

# Numbers in C notation: the sessions run under a Czech locale, whose decimal comma awk would use.
calc() { LC_ALL=C awk "$@"; }
now() { date +%s.%N; }
since() { calc -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# A moment $1 seconds from now (printf: awk's plain print would round it to six digits),
# and whether that moment is still ahead.
deadline_in() { calc -v t="$(now)" -v d="$1" 'BEGIN { printf "%.3f", t + d }'; }
before() { calc -v t="$(now)" -v d="$1" 'BEGIN { exit !(t < d) }'; }

# Visible top-level windows whose X name is exactly $1. Error boxes share the caption
# with the main window, which stays unmapped until ShowWindow.
visible_windows_named() {
    local id
    for id in $(xdotool search --onlyvisible --name "^${1%% *}" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && echo "$id"
    done
}

# Waits for a visible window named $1 other than $2 (may be empty) while the process
# $PID runs; prints its id.
wait_for_new_window() {
    local name=$1 not=$2 deadline id
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    while before "$deadline"; do
        for id in $(visible_windows_named "$name"); do
            [ "$id" != "$not" ] && { echo "$id"; return 0; }
        done
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# Starts $EXE under Wine and waits for its main window; sets PID and WINDOW. Wine's
# errors, and the trace channels named in WINE_TRACE (e.g. +d3d11), go to $SHOTS/wine.log.
start_with_window() {
    WINEDEBUG=-all,err+all${WINE_TRACE:+,$WINE_TRACE} wine "$EXE" 2>"$SHOTS/wine.log" &
    PID=$!
    # shellcheck disable=SC2034  # read by the scripts that source this
    WINDOW=$(wait_for_new_window "$CAPTION" "")
}

# Waits until the window $2 named $1 is no longer visible.
wait_until_gone() {
    for _ in $(seq 100); do
        visible_windows_named "$1" | grep -qx "$2" || return 0
        sleep 0.05
    done
    return 1
}

# X,Y,W,H of a window on the screen.
window_rect() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$X,$Y,$WIDTH,$HEIGHT"
}

# X,Y,W,H of the client area: the child X window that Wine presents into. Without a
# device there is none; Wine's frame is then 4 pixels wide with a caption of 23.
client_rect() {
    local child
    child=$(xwininfo -id "$1" -children 2>/dev/null |
        awk '/^ +0x[0-9a-f]+ / { print $(NF-1), $NF; exit }')
    if [ -n "$child" ]; then
        # "792x573+4+23 +4+23": size, then the absolute position.
        echo "$child" | awk '{ split($1, s, /[x+]/); split($2, p, /\+/); print p[2] "," p[3] "," s[1] "," s[2] }'
    else
        local r
        IFS=, read -r -a r <<<"$(window_rect "$1")"
        echo "$((r[0] + 4)),$((r[1] + 23)),$((r[2] - 8)),$((r[3] - 27))"
    fi
}


# Closes the window, by Alt+F4 or by `taskkill` (both give WM_CLOSE), or ends the loop with
# a WM_QUIT posted to the program's thread from another process ($EXE_DIR/post_quit.exe);
# the process must then end within EXIT_TIMEOUT with exit code 0.
# Bash reaps its finished children at once and keeps their status for `wait`.
close_and_check_exit() {  # close_and_check_exit WINDOW [Alt+F4|taskkill|"WM_QUIT CODE"]
    local window=$1 how=${2:-Alt+F4} started deadline rc output
    if [ "$how" = Alt+F4 ]; then
        xdotool windowfocus "$window"
        sleep 0.1
    fi
    started=$(now)
    deadline=$(deadline_in "$EXIT_TIMEOUT")
    if [ "$how" = Alt+F4 ]; then
        xdotool key alt+F4
    elif [ "$how" = taskkill ]; then
        # shellcheck disable=SC2153  # PROGRAM is set by the script that sources this
        wine taskkill /im "$PROGRAM.exe" >/dev/null 2>&1
    elif ! output=$(wine "$EXE_DIR/post_quit.exe" "${how#WM_QUIT }" 2>&1); then
        fail "$how: post_quit.exe could not post it: $output"
        return
    fi
    while kill -0 "$PID" 2>/dev/null && before "$deadline"; do
        sleep 0.02
    done
    if kill -0 "$PID" 2>/dev/null; then
        fail "$how: the program is still running after $EXIT_TIMEOUT s"
        return
    fi
    wait "$PID"
    rc=$?
    if [ "$rc" -eq 0 ]; then
        pass "$how ends the program in $(since "$started") s with exit code 0"
    else
        fail "$how: exit code $rc after $(since "$started") s"
    fi
}

# ---- another program in front ----

# Notepad of the session's prefix, placed right of the 800 x 600 window at (0, 0) so that
# the program's screenshots never hold it (its place and size from its own settings in the
# prefix copy's registry); sets NOTEPAD_PID and NOTEPAD_WINDOW, or returns 1.
start_notepad_beside() {
    local value deadline
    for value in iWindowPosX:810 iWindowPosY:0 iWindowPosDX:210 iWindowPosDY:200; do
        wine reg add 'HKCU\Software\Microsoft\Notepad' /v "${value%:*}" /t REG_DWORD /d "${value#*:}" /f \
            >/dev/null 2>&1 || return 1
    done
    wine notepad 2>>"$SHOTS/notepad.log" &
    NOTEPAD_PID=$!
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    while before "$deadline"; do
        # Wine names an X window's class after its program.
        NOTEPAD_WINDOW=$(xdotool search --onlyvisible --classname '^notepad\.exe$' 2>/dev/null | head -n 1)
        [ -n "$NOTEPAD_WINDOW" ] && return 0
        kill -0 "$NOTEPAD_PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

# A click in the middle of a window, as the user's: Wine activates the window it lands in
# (an X focus alone, xdotool windowfocus, does not make it the foreground window).
click_window() {  # click_window WINDOW
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
    xdotool mousemove --window "$1" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
    sleep 0.2
}

# The camera distance the paints traced so far reached (e2e/motion_trace.py).
traced_distance() {
    local size window
    size=$(stat -c %s "$SHOTS/wine.log")
    window=$(python3 "$HERE/motion_trace.py" frame "$SHOTS/wine.log" "$size" "$size") && echo "${window#* }"
}

# ---- screenshots against the reference renderer: FRAME_MATCH (the native build's
# frame_match), and for frame LAUNCHED (the program's start), CLIENT, PROGRAM and SHOTS ----

# A run started with MOTION_TRACED=1 (start_motion_trace, before start_with_window) has
# Wine's relay trace of the calls that drive the motion in $SHOTS/wine.log: the timer's
# period, the ticks delivered and the keys each paint saw (e2e/motion_trace.py).
start_motion_trace() {
    wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /d "$(python3 "$HERE/motion_trace.py" include)" /f \
        >/dev/null 2>&1 || return 1
    MOTION_TRACED=1
    WINE_TRACE=${WINE_TRACE:+$WINE_TRACE,}+relay
}
traced_ticks() { grep -ac '^[0-9a-f]*:Call user32\.InvalidateRect' "$SHOTS/wine.log"; }
# wait_for_tick N: until the trace holds N ticks (at most TICK_TIMEOUT s).
TICK_TIMEOUT=30
wait_for_tick() {
    local deadline
    deadline=$(deadline_in "$TICK_TIMEOUT")
    while [ "$(traced_ticks)" -lt "$1" ] && before "$deadline"; do
        sleep 0.05
    done
}

# screenshot NAME: the whole screen into $SHOTS/NAME.xwd, and the trace's length in bytes
# before and after it in TRACED_BEFORE and TRACED_AFTER.
screenshot() {
    TRACED_BEFORE=$(stat -c %s "$SHOTS/wine.log")
    xwd -root -silent >"$SHOTS/$1.xwd"
    TRACED_AFTER=$(stat -c %s "$SHOTS/wine.log")
}

# frame SHOT DESCRIPTION [DISTANCE]: queues the client area of the screenshot in
# $SHOTS/frames for match_frames. In a traced run the tick counts the frame may show and
# its distance come from the trace around the screenshot (the ticks also in FRAME_TICKS,
# FROM:TO), but a DISTANCE given is the one the picture must show; else the most ticks the time
# since the start allows at one tick per 15 ms, with a margin, from the last match on.
# With BUFFERS (WxH: the client size the swap chain was made at, which its buffers keep)
# other than CLIENT's size, the picture is judged as the buffers stretched to the client area
# or, with PRESENTATION=unscaled, as the buffers shown unscaled at its top left.
frame() {
    local ticks distance=${3:-25} window size shown=$CLIENT
    FRAME_TICKS=
    if [ -n "${MOTION_TRACED:-}" ]; then
        if ! window=$(python3 "$HERE/motion_trace.py" frame "$SHOTS/wine.log" "$TRACED_BEFORE" "$TRACED_AFTER"); then
            fail "$2: $window"
            return
        fi
        ticks=${window% *} distance=${3:-${window#* }}
        # shellcheck disable=SC2034  # read by run_e2e.sh, which sources this
        FRAME_TICKS=$ticks
    else
        ticks=last:$(calc -v t="$(since "$LAUNCHED")" 'BEGIN { printf "%d", t / 0.015 * 1.1 + 5 }')
    fi
    size=$(echo "$CLIENT" | awk -F, '{ print $3 "x" $4 }')
    # shellcheck disable=SC2153  # BUFFERS is set by the script that sources this
    [ "${PRESENTATION:-stretched}" = unscaled ] && shown="$(echo "$CLIENT" | cut -d, -f1-2),${BUFFERS/x/,}"
    python3 "$HERE/picture.py" save "$SHOTS/$1.xwd" "$shown" "$SHOTS/$1.ppm"
    echo "$PROGRAM|$size|$1|$2|$distance|$ticks|${BUFFERS:-$size}|${PRESENTATION:-stretched}" >>"$SHOTS/frames"
}

# match_frames FOLDER: holds a session's queued screenshots against the reference
# renderer's frames, after every session has ended (a search takes seconds of CPU that
# the running programs would miss); an untraced one's tick counts run from the last
# one's match (ticks only grow). With every-face, the frames must show each of the cube's
# six faces in one of them. Adds to the folder's results and log.
match_frames() {  # match_frames FOLDER [every-face]
    # The folder's own SHOTS and RESULTS (which pass and fail write to) while it runs.
    local SHOTS=$1 RESULTS=$1/results
    local program size shot description distance ticks buffers presentation output last=0 faces='' face missing='' reference
    {
        echo "frames against the reference renderer:"
        while IFS='|' read -r program size shot description distance ticks buffers presentation; do
            case "$ticks" in
                last:*) ticks=$last:${ticks#last:} ;;
            esac
            # Only Quorlen's grid moves; Vestrel's cube is always as far away.
            reference="against the reference"
            [ "$program" = Quorlen ] && reference="$reference at distance $distance"
            if output=$("$FRAME_MATCH" --program "$program" --capture "$SHOTS/$shot.ppm" --client "$size" \
                --ticks "$ticks" --distance "$distance" --buffers "${buffers:-$size}" \
                --presentation "${presentation:-stretched}" \
                --artifacts "$SHOTS" --name "$shot" 2>&1); then
                pass "$description, $reference: $output"
            else
                fail "$description, $reference: $output"
            fi
            last=$(echo "$output" | sed -n 's/^matched tick \([0-9]*\).*/\1/p')
            last=${last:-0}
            faces="$faces $(echo "$output" | sed -n 's/.*faces shown: \([a-z ]*\).*/\1/p')"
        done <"$SHOTS/frames"
        if [ "${2:-}" = every-face ]; then
            for face in front right back left top bottom; do
                [[ " $faces " = *" $face "* ]] || missing="$missing $face"
            done
            if [ -z "$missing" ]; then
                pass "every face of the cube is shown in a frame held against the reference"
            else
                fail "faces never shown in a frame held against the reference:$missing"
            fi
        fi
        rm -f "$SHOTS"/*.ppm
    } >>"$SHOTS/log" 2>&1
}

# ---- sessions: each in a subshell of its own, with its own display and prefix ----

# Makes the base prefix and the locale once, before the sessions start copying it.
prepare_sessions() {
    # shellcheck source=e2e/wine_env.sh
    (source "$HERE/wine_env.sh" && wine_env_ensure_locale && wine_env_ensure_base_prefix) || {
        echo "FAIL: cannot prepare the locale and the Wine prefix"
        exit 1
    }
}

# A fresh folder $SHOTS with an empty $SHOTS/results (RESULTS); the rest of the
# session's output goes to $SHOTS/log.
open_session_folder() {
    RESULTS=$SHOTS/results
    rm -rf "$SHOTS"
    mkdir -p "$SHOTS"
    : >"$RESULTS"
    exec >"$SHOTS/log" 2>&1
}

# check_shared_files: ends the session's Wine and fails when it wrote into a file its
# prefix copy shares with the ready prefix (which every other copy shares too).
check_shared_files() {
    local shared
    shared=$(wine_env_shared_files_written)
    if [ -n "$shared" ]; then
        fail "Wine wrote into files the session's prefix shares with the ready one: $(echo "$shared" | tr '\n' ' ')"
    else
        pass "the session wrote into no file it shares with the ready prefix"
    fi
}

# Checks that $EXE exists and starts the session's own Xvfb and Wine prefix.
start_session_environment() {
    if [ ! -f "$EXE" ]; then
        fail "$EXE does not exist"
        return 1
    fi
    # shellcheck source=e2e/wine_env.sh
    source "$HERE/wine_env.sh"
    if ! wine_env_start; then
        fail "cannot set up Xvfb and the Wine prefix"
        return 1
    fi
}

# collect_sessions FOLDER...: prints each session's log and adds up its results in
# PASSED and FAILED.
collect_sessions() {
    local folder
    PASSED=0
    FAILED=0
    for folder in "$@"; do
        cat "$folder/log"
        PASSED=$((PASSED + $(grep -c '^PASS' "$folder/results")))
        FAILED=$((FAILED + $(grep -c '^FAIL' "$folder/results")))
        echo
    done
}
