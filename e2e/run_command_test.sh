#!/bin/bash
# The README's run command as a new user meets it: a fresh clone of the committed HEAD, a
# fresh HOME, and exactly `bash scripts/run-program.sh Quorlen`.
#
#   e2e/run_command_test.sh
#
# Checks: `--help` prints the usage with the keys and exits 0; with no DISPLAY, and with a
# display that does not answer, the command fails with a message and builds nothing; on a
# virtual display it builds, the window opens with its Polish caption, draws the grid and
# keeps drawing, and Alt+F4 ends it with exit code 0 (Wine's exit code, passed on).
# Logs and screenshots go to e2e/artifacts/run-command/.

set -u
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
SHOTS=$HERE/artifacts/run-command
PROGRAM=Quorlen
CAPTION='Quorlen (skalowanie strzałkami góra i dół)'
COMMAND=(bash scripts/run-program.sh Quorlen)
WINDOW_TIMEOUT=600   # a fresh HOME: the build and two new Wine prefixes come first
EXIT_TIMEOUT=10      # the run prefix keeps Wine's managed windows: about 2 s to close

# shellcheck source=e2e/window_tools.sh
source "$HERE/window_tools.sh"

PASSED=0
FAILED=0
pass() { echo "PASS $*"; PASSED=$((PASSED + 1)); }
fail() { echo "FAIL $*"; FAILED=$((FAILED + 1)); }
picture() { python3 "$HERE/picture.py" "$@"; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/cube-demos-run-command.XXXXXX") || exit 1
CLONE=$WORK/clone
FRESH_HOME=$WORK/home
cleanup() {
    local prefix
    for prefix in "$FRESH_HOME"/.cache/cube-demos/wineprefix*/; do
        [ -d "$prefix" ] && WINEPREFIX=${prefix%/} wineserver -k 2>/dev/null
    done
    if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null
        wait "$WINE_ENV_XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# as_new_user DISPLAY COMMAND...: in the clone, with the fresh HOME and nothing else of this
# shell's environment but PATH, the language and the job count.
as_new_user() {
    local display=$1
    shift
    (cd "$CLONE" && exec env -i PATH="$PATH" HOME="$FRESH_HOME" LANG="${LANG:-C.UTF-8}" \
        ${JOBS:+JOBS="$JOBS"} ${display:+DISPLAY="$display"} "$@")
}

# A display number nobody serves: no socket and no lock file.
unused_display() {
    local n
    for n in $(seq 79 199); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return 0
        fi
    done
    return 1
}

# refused NAME DISPLAY EXPECTED_TEXT: the command fails, says EXPECTED_TEXT, builds nothing.
refused() {
    local name=$1 display=$2 expected=$3 output rc
    output=$(as_new_user "$display" "${COMMAND[@]}" 2>&1)
    rc=$?
    echo "$output" | sed 's/^/  | /'
    local problems=()
    [ "$rc" -ne 0 ] || problems+=("exit code 0")
    grep -qF "$expected" <<<"$output" || problems+=("no \"$expected\" in the output")
    [ ! -e "$CLONE/build" ] || problems+=("build/ was made")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: exit code $rc, \"$expected\", nothing built"
    else
        fail "$name: $(printf '%s; ' "${problems[@]}" | sed 's/; $//')"
    fi
    rm -rf "$CLONE/build"
}

check_help() {
    local output rc missing="" word
    output=$(as_new_user "" bash scripts/run-program.sh --help 2>&1)
    rc=$?
    for word in Vestrel Quorlen Down Up Alt+F4; do
        grep -qF "$word" <<<"$output" || missing+=" $word"
    done
    if [ "$rc" -eq 0 ] && [ -z "$missing" ]; then
        pass "--help: exit code 0, the usage names both programs, Down, Up and Alt+F4"
    else
        fail "--help: exit code $rc, missing:${missing:- nothing}"
        echo "$output" | sed 's/^/  | /'
    fi
}

shoot() {  # shoot NAME: the screen, as NAME.xwd (kept as NAME.png of the window)
    xwd -root -silent >"$SHOTS/$1.xwd"
    picture save "$SHOTS/$1.xwd" "$(window_rect "$WINDOW")" "$SHOTS/$1.png"
}

# Waits for a visible window whose name starts with the program's while the command runs;
# prints its id. The whole caption is checked after, so a wrong code page shows as such.
wait_for_program_window() {
    local deadline id
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    while before "$deadline"; do
        id=$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

check_run() {
    local started output client
    # shellcheck source=e2e/wine_env.sh
    source "$HERE/wine_env.sh"
    WINE_ENV_RUN_DIR=$WORK/display
    mkdir -p "$WINE_ENV_RUN_DIR"
    wine_env_start_display || { fail "cannot start Xvfb"; return; }
    echo "virtual display $DISPLAY"
    started=$(now)
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$SHOTS/run.log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        fail "no window of $PROGRAM within $WINDOW_TIMEOUT s; the command's last lines:"
        tail -n 30 "$SHOTS/run.log" | sed 's/^/  | /'
        return
    fi
    local name
    name=$(xdotool getwindowname "$WINDOW")
    if [ "$name" = "$CAPTION" ]; then
        pass "built and opened the window \"$CAPTION\" in $(since "$started") s"
    else
        fail "the window's caption reads \"$name\", not \"$CAPTION\" (the ANSI code page is not Windows-1250)"
    fi
    # Wine leaves a managed window's frame to the window manager, and Xvfb has none: the
    # whole X window is the client area.
    client=$(window_rect "$WINDOW")
    sleep 1.5
    shoot first
    if output=$(picture scene "$SHOTS/first.xwd" "$client" --clear-border 2>&1); then
        pass "the window shows the grid inside the clear colour: $output"
    else
        fail "the window does not show the grid (screenshot $SHOTS/first.png): $output"
    fi
    sleep 0.5
    shoot second
    if output=$(picture differ "$SHOTS/first.xwd" "$SHOTS/second.xwd" "$client" 2>&1); then
        pass "the picture moves: $output"
    else
        fail "the picture does not move ($SHOTS/first.png, $SHOTS/second.png): $output"
    fi
    close_and_check_exit "$WINDOW"
    rm -f "$SHOTS"/*.xwd
    echo "the command's output:"
    sed 's/^/  | /' "$SHOTS/run.log"
}

main() {
    local started display
    started=$(now)
    rm -rf "$SHOTS"
    mkdir -p "$SHOTS" "$FRESH_HOME"
    if ! git clone -q "$ROOT" "$CLONE"; then
        echo "FAIL cannot clone $ROOT"
        exit 1
    fi
    echo "fresh clone of $(git -C "$CLONE" log -1 --format='%h %s') in $CLONE, HOME=$FRESH_HOME"
    check_help
    refused "no DISPLAY" "" "DISPLAY is not set"
    if display=$(unused_display); then
        refused "DISPLAY=$display, which nobody serves" "$display" "does not answer"
    else
        fail "no unused display number between 79 and 199"
    fi
    check_run
    echo "run command: $PASSED passed, $FAILED failed, in $(since "$started") s; artifacts in $SHOTS"
    [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
}

main
