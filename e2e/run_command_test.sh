#!/bin/bash
# The README's run command as a new user meets it: a fresh clone of the committed HEAD, a
# fresh HOME, and exactly `bash scripts/run-program.sh Quorlen`.
#
#   e2e/run_command_test.sh
#
# Checks: `--help` prints the usage with the keys and exits 0; with no DISPLAY, and with a
# display that does not answer, the command fails with a message and builds nothing; on a
# virtual display it builds, the window opens with its Polish caption, draws the grid and
# keeps drawing, and Alt+F4 ends it with exit code 0 (Wine's exit code, passed on). Then
# SIGINT, SIGTERM and Ctrl+C on a terminal: it ends with 130, 143 and 130, the program having had
# WM_CLOSE (Wine's message trace) and ended with 0, the window gone, no Wine process of
# the run prefix left. Run as root, the build, window and Alt+F4 once more without root: as
# a user id that no account has (setpriv), with a fresh HOME and a clone of its own, so
# that no account is made: /etc/passwd, group, shadow and gshadow are the same at the end.
# The ways out at their edges: SIGTERM and SIGINT during the build (143 and 130 within
# seconds, no build process and no Wine of a prefix being made left, the program never
# started); Ctrl+C with the output piped through a reader that the same Ctrl+C ends, and
# Ctrl+C twice (130, the program closed by
# WM_CLOSE, nothing of the prefix left); two run commands of the program at once, Ctrl+C
# to one (the other keeps drawing and ends with 0 on Alt+F4); a display that takes the
# connection and never answers (exit 1 within seconds, with a message). After them, the
# fresh HOME holds nothing but .cache/cube-demos/; no run lets bash's own error messages
# reach the output.
# What is not its own: a Wine prefix of the user's (a saved game under drive_c/users/me and
# its user.reg) and ~/.wine are unchanged, byte for byte, after the command ran with
# WINEPREFIX set to either (the command says it ignores it) and after every other case,
# run without it. Wine's own update of a copy: a run prefix whose .update-timestamp Wine
# would act on is made again first, and no file the prefixes share is written. The ways out
# that left Wine running: a crash (winedbg's box open), then Ctrl+C; a killed wineserver; a
# signal between a child's start and the keeping of its PID, for a build step and for the
# program; two runs started at once on a fresh build folder (the second waits for the
# first one's build); a second run's Wine starting (held there) while the first, after
# SIGINT, ends what is left of Wine in the prefix (it ends nothing of the second's, whose
# window then opens), and a run that meets that clean-up (the prefix's in-use lock held)
# says it waits, then starts. Each ends with no Wine process of the run prefix and no
# window left.
# The prefixes at their edges: a run prefix registry file with a second link, which Wine
# rewrites in place after the program (the command waits for its wineserver, names it, ends
# with 1, and the next run makes the prefix again); Ctrl+C on a terminal, and SIGTERM,
# during the build (nothing of make's after the command's word); the cross-built tests run
# in a full prefix that Wine would update (made again first, no shared file written);
# XDG_CACHE_HOME changed after the first configure, the old cache gone (a shader compiles
# in the new place, nothing is made in the old one).
# Every case prints its exit code and how long the command took.
# Logs and screenshots go to e2e/artifacts/run-command/.

set -u
case "${1:-}" in
    -h | --help)
        sed -n '2,/^$/s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    '') ;;
    *)
        echo "run_command_test.sh: unknown argument '$1' (it takes none; --help shows what it does)" >&2
        exit 2
        ;;
esac
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(dirname "$HERE")
SHOTS=$HERE/artifacts/run-command
PROGRAM=Quorlen
CAPTION='Quorlen (skalowanie strzałkami góra i dół)'
COMMAND=(bash scripts/run-program.sh Quorlen)
WINDOW_TIMEOUT=600   # a fresh HOME: the build, a new Wine prefix and its linked copy come first
EXIT_TIMEOUT=15      # managed windows take about 2 s to close, the prefix's wineserver 2 s more to end
SIGNAL_TIMEOUT=30    # after the signal: WM_CLOSE, the program's end, the prefix's Wine processes'
BUILD_SIGNAL_TIMEOUT=15  # after a signal during the build: the command waits up to 10 s for the
                         # build's processes (a prefix being made ends Wine there first)
REFUSE_TIMEOUT=30    # a refusal must come within seconds; this bounds a command that hangs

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
RUN_AS=()      # empty: this shell's user; else setpriv to TEST_ID
TEST_ID=       # the user id without root, while its processes may run
TEST_NAME=     # its USER and LOGNAME, which no account has either
USER_WORK=$WORK/user
ACCOUNTS=(/etc/passwd /etc/group /etc/shadow /etc/gshadow)
cleanup() {
    local prefix
    for prefix in "$FRESH_HOME"/.cache/cube-demos/wineprefix*/; do
        [ -d "$prefix" ] && WINEPREFIX=${prefix%/} wineserver -k 2>/dev/null
    done
    remove_test_user
    if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
        kill "$WINE_ENV_XVFB_PID" 2>/dev/null
        wait "$WINE_ENV_XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# as_new_user DISPLAY COMMAND...: in the clone, with the fresh HOME and nothing else of this
# shell's environment but PATH, the language and the job count; as RUN_AS's user if set.
# Called in a subshell of its own (`&` or `$(...)`), which it replaces by the command, so
# that $! is the command's own process, for the signals.
as_new_user() {
    local display=$1
    shift
    cd "$CLONE" || return 1
    exec "${RUN_AS[@]}" env -i PATH="$PATH" HOME="$FRESH_HOME" LANG="${LANG:-C.UTF-8}" \
        ${TEST_NAME:+USER="$TEST_NAME" LOGNAME="$TEST_NAME"} ${JOBS:+JOBS="$JOBS"} ${display:+DISPLAY="$display"} "$@"
}

# A user without root, with a fresh HOME and a clone it owns, as the command meets it: an id
# that no account and no group has (no useradd: nothing of /etc is written, and a killed
# run leaves no account behind), owning nothing but USER_WORK, with no supplementary groups.
# Wine needs a HOME and a user name: HOME is set, and USER, which Wine names the prefix's
# profile folder after. Wine's server keeps its socket in a folder /tmp/wine-XXXXXX of the
# id's; the id owns nothing in /tmp before, so what it owns there after is the test's to
# remove. RUN_AS, CLONE and FRESH_HOME switch to it.
make_test_user() {
    local id
    for id in $(seq 61000 61999); do
        getent passwd "$id" >/dev/null || getent group "$id" >/dev/null ||
            [ -n "$(find /tmp -mindepth 1 -maxdepth 1 -uid "$id" -print -quit)" ] || break
    done
    [ "$id" -lt 61999 ] || return 1
    mkdir -p "$USER_WORK/home" || return 1
    git clone -q "$ROOT" "$USER_WORK/clone" || return 1
    chown -R "$id:$id" "$USER_WORK" || return 1
    chmod 711 "$WORK"  # mktemp's folder is root's alone: the user passes through to its own
    TEST_ID=$id
    TEST_NAME=cube-demos-$id
    RUN_AS=(setpriv --reuid="$id" --regid="$id" --clear-groups)
    CLONE=$USER_WORK/clone
    FRESH_HOME=$USER_WORK/home
}

remove_test_user() {
    local prefix
    [ -n "$TEST_ID" ] || return 0
    # Wine refuses another user's prefix: its servers are ended as the id.
    for prefix in "$USER_WORK"/home/.cache/cube-demos/wineprefix*/; do
        [ -d "$prefix" ] && "${RUN_AS[@]}" env HOME="$USER_WORK/home" WINEPREFIX="${prefix%/}" wineserver -k 2>/dev/null
    done
    if [ -n "${PID:-}" ] && kill -0 "$PID" 2>/dev/null; then
        kill -KILL "$PID" 2>/dev/null
        wait "$PID" 2>/dev/null
    fi
    sleep 0.5
    find /tmp -mindepth 1 -maxdepth 1 -uid "$TEST_ID" -name 'wine-*' -exec rm -rf -- {} +
    TEST_ID=
}

# check_accounts BEFORE: the machine's accounts are as BEFORE (accounts_state) said: the
# files' hashes, so that no line of them reaches a log.
accounts_state() { sha256sum "${ACCOUNTS[@]}" 2>&1; }
check_accounts() {
    local now
    now=$(accounts_state)
    if [ "$now" = "$1" ]; then
        pass "${ACCOUNTS[*]}: unchanged, byte for byte"
    else
        # The files by name only: their lines (shadow's hashes) stay out of the log.
        fail "the machine's accounts changed since the start: $(diff <(echo "$1") <(echo "$now") | awk '/^>/ { print $3 }' | paste -sd' ')"
    fi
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
    local name=$1 display=$2 expected=$3 output rc started took
    started=$(now)
    output=$(as_new_user "$display" timeout -k 5 "$REFUSE_TIMEOUT" "${COMMAND[@]}" 2>&1)
    rc=$?
    took=$(since "$started")
    # shellcheck disable=SC2001  # every line of it: ${output//} has no line anchor
    echo "$output" | sed 's/^/  | /'
    local problems=()
    [ "$rc" -ne 0 ] || problems+=("exit code 0")
    [ "$rc" -ne 124 ] || problems+=("still running after $REFUSE_TIMEOUT s (ended by timeout)")
    grep -qF "$expected" <<<"$output" || problems+=("no \"$expected\" in the output")
    [ ! -e "$CLONE/build" ] || problems+=("build/ was made")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: exit code $rc in $took s, \"$expected\", nothing built"
    else
        fail "$name: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (exit code $rc in $took s)"
    fi
    rm -rf "$CLONE/build"
}

# A display that takes the connection and never answers: a listener on its TCP port; sets
# SILENT_DISPLAY and SILENT_PID.
silent_display() {
    local n port
    for n in $(seq 79 199); do
        port=$((6000 + n))
        python3 -c '
import socket, sys, time
listener = socket.socket()
try:
    listener.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
listener.listen()
print("listening", flush=True)
connections = []
while True:
    connections.append(listener.accept()[0])
' "$port" >"$WORK/listener-$n" 2>/dev/null &
        SILENT_PID=$!
        for _ in $(seq 50); do
            [ -s "$WORK/listener-$n" ] && { SILENT_DISPLAY=127.0.0.1:$n; return 0; }
            kill -0 "$SILENT_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill "$SILENT_PID" 2>/dev/null
        wait "$SILENT_PID" 2>/dev/null
    done
    return 1
}

check_silent_display() {
    if ! silent_display; then
        fail "cannot listen on any display port between 6079 and 6199"
        return
    fi
    refused "DISPLAY=$SILENT_DISPLAY, which takes the connection and never answers" "$SILENT_DISPLAY" "does not answer"
    kill "$SILENT_PID" 2>/dev/null
    wait "$SILENT_PID" 2>/dev/null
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
        # shellcheck disable=SC2001  # every line of it: ${output//} has no line anchor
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

start_display() {
    # shellcheck source=e2e/wine_env.sh
    source "$HERE/wine_env.sh"
    WINE_ENV_RUN_DIR=$WORK/display
    mkdir -p "$WINE_ENV_RUN_DIR"
    wine_env_start_display || return 1
    echo "virtual display $DISPLAY"
}

# check_run WHO: build, window, caption, drawing, Alt+F4, as the user of as_new_user.
check_run() {
    local who=$1 started output client log=$SHOTS/run-$1.log
    if [ -n "$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)" ]; then
        fail "$who: a window of $PROGRAM from before is still open: the run is left out"
        return
    fi
    started=$(now)
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        fail "$who: no window of $PROGRAM within $WINDOW_TIMEOUT s; the command's last lines:"
        tail -n 30 "$log" | sed 's/^/  | /'
        return
    fi
    local name
    name=$(xdotool getwindowname "$WINDOW")
    if [ "$name" = "$CAPTION" ]; then
        pass "$who: built and opened the window \"$CAPTION\" in $(since "$started") s"
    else
        fail "$who: the window's caption reads \"$name\", not \"$CAPTION\" (the ANSI code page is not Windows-1250)"
    fi
    # Wine leaves a managed window's frame to the window manager, and Xvfb has none: the
    # whole X window is the client area.
    client=$(window_rect "$WINDOW")
    sleep 1.5
    shoot "$who-first"
    if output=$(picture scene "$SHOTS/$who-first.xwd" "$client" --clear-border 2>&1); then
        pass "$who: the window shows the grid inside the clear colour: $output"
    else
        fail "$who: the window does not show the grid (screenshot $SHOTS/$who-first.png): $output"
    fi
    sleep 0.5
    shoot "$who-second"
    if output=$(picture differ "$SHOTS/$who-first.xwd" "$SHOTS/$who-second.xwd" "$client" 2>&1); then
        pass "$who: the picture moves: $output"
    else
        fail "$who: the picture does not move ($SHOTS/$who-first.png, $SHOTS/$who-second.png): $output"
    fi
    close_and_check_exit "$WINDOW"
    rm -f "$SHOTS"/*.xwd
    echo "the command's output:"
    sed 's/^/  | /' "$log"
}

# The processes whose WINEPREFIX is $1 (with "under" after it: lies under $1), as "PID
# command line".
prefix_processes() {
    local environ pid match=(-qxF "WINEPREFIX=$1")
    [ "${2:-}" != under ] || match=(-q "^WINEPREFIX=$1/")
    for environ in /proc/[0-9]*/environ; do
        tr '\0' '\n' 2>/dev/null <"$environ" | grep "${match[@]}" || continue
        pid=${environ#/proc/}
        pid=${pid%/environ}
        echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
    done
}

# check_signal HOW EXIT_CODE: the command, sent a signal once the window is there, closes
# the window through WM_CLOSE, waits for the program and its prefix, and ends with
# EXIT_CODE. HOW is INT or TERM, sent to the command's process (it starts in the background
# of this non-interactive shell, which starts it with SIGINT ignored, so it must restore it
# to be reached); or Ctrl+C, typed on a terminal of its own (script), whose foreground
# process group gets SIGINT: Wine must not be in it, or its own handler ends the program
# instead. Ctrl+C-twice types it again 0.2 s later, while the command closes the window.
# Ctrl+C-piped runs `COMMAND 2>&1 | tee LOG` on the terminal, so that the same Ctrl+C ends
# the reader: the command writes to a pipe nobody reads. Its exit code is kept in a file;
# Wine's trace of what followed is lost with the reader, so there the program is shown to
# have been closed, not killed, by the command's end coming before its kill time.
check_signal() {
    local how=$1 expected=$2 log=$SHOTS/${1//+/-}.log deadline rc problems=() left signalled took
    local prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run
    case "$how" in
        Ctrl+C | Ctrl+C-twice)
            mkfifo "$WORK/keyboard"
            as_new_user "$DISPLAY" env WINEDEBUG=-all,trace+msg \
                script -qfec "${COMMAND[*]}" /dev/null <"$WORK/keyboard" >"$log" 2>&1 &
            PID=$!
            exec 7>"$WORK/keyboard"
            ;;
        Ctrl+C-piped)
            mkfifo "$WORK/keyboard"
            rm -f "$WORK/piped-status"
            # A trap of its own keeps the wrapper alive to write the command's status.
            # shellcheck disable=SC2016  # a line of the wrapper script, expanded when that runs
            printf '%s\n' "trap true INT" "${COMMAND[*]} 2>&1 | tee \"\$1\"" \
                'echo "${PIPESTATUS[0]}" >"$2"' >"$WORK/piped.sh"
            # This shell starts it in the background with SIGINT ignored, which the reader
            # would keep: the wrapper starts with it restored, as a terminal's shell does.
            as_new_user "$DISPLAY" env WINEDEBUG=-all,trace+msg script -qfec \
                "env --default-signal=INT bash $WORK/piped.sh $log $WORK/piped-status" /dev/null \
                <"$WORK/keyboard" >/dev/null 2>&1 &
            PID=$!
            exec 7>"$WORK/keyboard"
            ;;
        *)
            as_new_user "$DISPLAY" env WINEDEBUG=-all,trace+msg "${COMMAND[@]}" >"$log" 2>&1 &
            PID=$!
            ;;
    esac
    if ! WINDOW=$(wait_for_program_window); then
        fail "$how: no window of $PROGRAM; the command's last lines:"
        tail -n 30 "$log" | sed 's/^/  | /'
        [ "$how" = INT ] || [ "$how" = TERM ] || { exec 7>&-; rm -f "$WORK/keyboard"; }
        return
    fi
    sleep 1
    signalled=$(now)
    case "$how" in
        Ctrl+C | Ctrl+C-piped) printf '\003' >&7 ;;
        Ctrl+C-twice) printf '\003' >&7; sleep 0.2; printf '\003' >&7 ;;
        *) kill -"$how" "$PID" ;;
    esac
    deadline=$(deadline_in "$SIGNAL_TIMEOUT")
    while kill -0 "$PID" 2>/dev/null && before "$deadline"; do
        sleep 0.05
    done
    took=$(since "$signalled")
    if kill -0 "$PID" 2>/dev/null; then
        fail "$how: the command still runs $SIGNAL_TIMEOUT s after the signal"
        kill -KILL "$PID"
        [ "$how" = INT ] || [ "$how" = TERM ] || { exec 7>&-; rm -f "$WORK/keyboard"; }
        return
    fi
    wait "$PID"
    rc=$?
    [ "$how" = INT ] || [ "$how" = TERM ] || { exec 7>&-; rm -f "$WORK/keyboard"; }
    if [ "$how" = Ctrl+C-piped ]; then
        rc=$(cat "$WORK/piped-status" 2>/dev/null || echo "none (the wrapper did not write it)")
        # The command kills a program that has not ended CLOSE_TIMEOUT (10) s after WM_CLOSE.
        calc -v t="$took" 'BEGIN { exit !(t < 10) }' ||
            problems+=("it took $took s, as long as the kill after an unanswered WM_CLOSE")
    else
        # What Wine's message trace shows after the command's own word that it closes the
        # window: WM_CLOSE posted (msg 10), or sent by DefWindowProc on SC_CLOSE (msg=WM_CLOSE).
        if ! sed -n '/closing .* window (WM_CLOSE)/,$p' "$log" | grep -qE 'msg 10 \(WM_CLOSE\)|msg=WM_CLOSE'; then
            problems+=("no WM_CLOSE in Wine's message trace after the command's \"closing\" line")
        fi
        grep -qF "$PROGRAM ended with exit code 0" "$log" || problems+=("no \"$PROGRAM ended with exit code 0\"")
    fi
    [ "$rc" = "$expected" ] || problems+=("exit code $rc, not $expected")
    # Nothing of bash's own (an error of a line of the script) may reach the terminal.
    if grep -q 'run-program.sh: line [0-9]*:' "$log" 2>/dev/null; then
        problems+=("bash's own message reached the output: $(grep -m 1 'run-program.sh: line [0-9]*:' "$log")")
    fi
    [ -z "$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)" ] || problems+=("the window is still there")
    left=$(prefix_processes "$prefix")
    [ -z "$left" ] || problems+=("Wine processes of $prefix left: $(echo "$left" | tr '\n' ';')")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$how: exit code $rc, $took s after the signal; WM_CLOSE reached the program, which ended with 0; no window and no Wine process of the run prefix left"
    else
        fail "$how: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') ($took s after the signal; log $log)"
        grep -v ':trace:' "$log" | tail -n 15 | sed 's/^/  | /'
        # Whatever is left would spoil the next case.
        remove_leftovers "$prefix"
    fi
}

# Ends what a failed case left: the prefix's Wine processes and the program's windows.
remove_leftovers() {
    WINEPREFIX=$1 wineserver -k 2>/dev/null
    sleep 1
}

# The processes (but this shell's and Wine's) whose command line names the clone, or that
# run in it (`cmake --preset` names nothing): the build's.
clone_processes() {
    local cmdline pid line in_clone
    in_clone=" $(find /proc -mindepth 2 -maxdepth 2 -name cwd -lname "$CLONE*" 2>/dev/null | cut -d/ -f3 | paste -sd' ') "
    for cmdline in /proc/[0-9]*/cmdline; do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        if [ "$pid" = $$ ] || [ "$pid" = "$BASHPID" ]; then continue; fi
        line=$(tr '\0' ' ' 2>/dev/null <"$cmdline")
        [[ ("$line" == *"$CLONE/"* || "$in_clone" == *" $pid "*) && "$line" != grep* ]] || continue
        # Wine's processes end on their own time, a few seconds after their last program.
        [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != */wine* ]] || continue
        echo "$pid ${line:0:120}"
    done
}

# check_no_wine_left: problems+= the Wine processes left in the fresh HOME's prefixes,
# which are then ended so that the next case does not wait for them: after a signal during
# the build, a prefix being made must have had its Wine ended, not left to hold the
# prefix's lock (a wineboot cut short can leave processes that wait for ever).
check_no_wine_left() {
    local wine prefix
    wine=$(prefix_processes "$FRESH_HOME/.cache/cube-demos" under | cut -c1-80)
    [ -z "$wine" ] && return
    problems+=("Wine processes of a prefix left: $(head -n 3 <<<"$wine" | tr '\n' ';')")
    for prefix in "$FRESH_HOME"/.cache/cube-demos/wineprefix*/; do
        [ -d "$prefix" ] && "${RUN_AS[@]}" env HOME="$FRESH_HOME" WINEPREFIX="${prefix%/}" wineserver -k 2>/dev/null
    done
    sleep 1
}

# Until LOG shows the command's build under way (or $PID has ended, or WINDOW_TIMEOUT has
# passed), then 2 s more, so that the compilers are at work.
wait_for_build_under_way() {  # wait_for_build_under_way LOG
    local deadline
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    until grep -q '^Building' "$1" || ! kill -0 "$PID" 2>/dev/null || ! before "$deadline"; do
        sleep 0.1
    done
    sleep 2
}

# check_signal_in_build INT|TERM EXIT_CODE: the signal comes while the program is built
# (afresh, in a new build folder): the command ends the build and itself within
# BUILD_SIGNAL_TIMEOUT seconds, with EXIT_CODE, and never starts the program.
check_signal_in_build() {
    local how=$1 expected=$2 log=$SHOTS/build-$1.log deadline rc problems=() left signalled took
    rm -rf "$CLONE/build"
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    wait_for_build_under_way "$log"
    if ! kill -0 "$PID" 2>/dev/null || grep -q '^Starting' "$log"; then
        fail "SIG$how during the build: the build was over before the signal could come (log $log)"
        wait "$PID"
        return
    fi
    signalled=$(now)
    kill -"$how" "$PID"
    deadline=$(deadline_in "$BUILD_SIGNAL_TIMEOUT")
    while kill -0 "$PID" 2>/dev/null && before "$deadline"; do
        sleep 0.05
    done
    took=$(since "$signalled")
    if kill -0 "$PID" 2>/dev/null; then
        problems+=("the command still runs $BUILD_SIGNAL_TIMEOUT s after the signal")
        # Whether it goes on to start the program, then it is ended.
        deadline=$(deadline_in "$WINDOW_TIMEOUT")
        until ! kill -0 "$PID" 2>/dev/null || grep -q '^Starting' "$log" || ! before "$deadline"; do
            sleep 0.2
        done
        sleep 2
        took="$took+"
        if kill -0 "$PID" 2>/dev/null; then
            kill -TERM "$PID"
            deadline=$(deadline_in "$SIGNAL_TIMEOUT")
            while kill -0 "$PID" 2>/dev/null && before "$deadline"; do
                sleep 0.2
            done
            kill -0 "$PID" 2>/dev/null && kill -KILL "$PID"
        fi
    fi
    wait "$PID"
    rc=$?
    [ "$rc" -eq "$expected" ] || problems+=("exit code $rc, not $expected")
    sleep 1  # a killed compiler's parent may take a moment to go too
    left=$(clone_processes)
    [ -z "$left" ] || problems+=("build processes left: $(echo "$left" | head -n 3 | tr '\n' ';')")
    check_no_wine_left
    ! grep -q '^Starting' "$log" || problems+=("the command went on to start the program")
    if [ -n "$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)" ]; then
        problems+=("a window of $PROGRAM is open")
        remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass "SIG$how during the build: exit code $rc, $took s after the signal; no build process and no Wine of a prefix left, the program never started"
    else
        fail "SIG$how during the build: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') ($took s after the signal; log $log)"
        tail -n 10 "$log" | sed 's/^/  | /'
    fi
    # What is left of a killed build must not spoil the next one.
    while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
    rm -rf "$CLONE/build"
}

# check_two_runs: two run commands of the program at once in one clone and HOME, Ctrl+C to
# the first: its window closes, the second's keeps drawing and ends with 0 on Alt+F4.
check_two_runs() {
    local first_log=$SHOTS/two-first.log second_log=$SHOTS/two-second.log first_pid first_window
    local deadline rc signalled took client output problems=()
    mkfifo "$WORK/keyboard"
    as_new_user "$DISPLAY" script -qfec "${COMMAND[*]}" /dev/null <"$WORK/keyboard" >"$first_log" 2>&1 &
    first_pid=$!
    exec 7>"$WORK/keyboard"
    PID=$first_pid
    if ! first_window=$(wait_for_program_window); then
        fail "two runs: no window of the first; its last lines:"
        tail -n 30 "$first_log" | sed 's/^/  | /'
        exec 7>&-; rm -f "$WORK/keyboard"
        return
    fi
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$second_log" 2>&1 &
    PID=$!
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    WINDOW=
    while [ -z "$WINDOW" ] && before "$deadline" && kill -0 "$PID" 2>/dev/null; do
        WINDOW=$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | grep -vx "$first_window" | head -n 1)
        sleep 0.1
    done
    if [ -z "$WINDOW" ]; then
        fail "two runs: no window of the second; its last lines:"
        tail -n 30 "$second_log" | sed 's/^/  | /'
        exec 7>&-; rm -f "$WORK/keyboard"
        remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
        return
    fi
    sleep 1
    signalled=$(now)
    printf '\003' >&7
    deadline=$(deadline_in "$SIGNAL_TIMEOUT")
    while kill -0 "$first_pid" 2>/dev/null && before "$deadline"; do
        sleep 0.05
    done
    took=$(since "$signalled")
    if kill -0 "$first_pid" 2>/dev/null; then
        problems+=("the first command still runs $SIGNAL_TIMEOUT s after Ctrl+C")
        kill -KILL "$first_pid"
    fi
    wait "$first_pid"
    rc=$?
    exec 7>&-
    rm -f "$WORK/keyboard"
    [ "$rc" -eq 130 ] || problems+=("the first ended with $rc, not 130")
    xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | grep -qx "$first_window" &&
        problems+=("the first's window is still there")
    if ! xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | grep -qx "$WINDOW"; then
        problems+=("the second's window went too")
    else
        client=$(window_rect "$WINDOW")
        shoot two-second-a
        sleep 0.5
        shoot two-second-b
        output=$(picture differ "$SHOTS/two-second-a.xwd" "$SHOTS/two-second-b.xwd" "$client" 2>&1) ||
            problems+=("the second's picture does not move: $output")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass "two runs, Ctrl+C to the first: it ended with $rc, $took s after Ctrl+C; the second's window keeps drawing"
    else
        fail "two runs, Ctrl+C to the first: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') ($took s after Ctrl+C; logs $first_log, $second_log)"
    fi
    if kill -0 "$PID" 2>/dev/null && [ -n "$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)" ]; then
        close_and_check_exit "$WINDOW"
    else
        fail "two runs: the second command is no more (exit code: $(wait "$PID"; echo $?)); its last lines:"
        tail -n 10 "$second_log" | sed 's/^/  | /'
    fi
    rm -f "$SHOTS"/*.xwd
    remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
}

# check_start_during_cleanup: a second run command's Wine starts while the first, after
# SIGINT, ends what is left of Wine in the shared prefix. A Wine that is starting has no
# window and not yet its program's command line (half a second or more when it starts a
# wineserver, the first one's having ended), so a clean-up cannot tell it from a leftover:
# here that moment is held for as long as the first command's clean-up takes. A `wine`
# first in the second command's PATH, run by a copy of bash named as Wine's programs are
# (the clean-up knows Wine's processes by their executable's name), holds the program's
# start until the first command has ended (and 2.5 s more), then starts Wine. The first
# must end with 130 having ended nothing; the second's window must open, and Alt+F4 end it
# with 0.
check_start_during_cleanup() {
    local first_log=$SHOTS/start-in-cleanup-first.log log=$SHOTS/start-in-cleanup-second.log
    local held=$WORK/held-wine first_pid deadline rc problems=()
    local prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run
    rm -rf "$held"
    mkdir -p "$held"
    cp "$(command -v bash)" "$held/wine-held"
    cat >"$held/wine" <<EOF_WINE
#!$held/wine-held
# The program's start alone is held; the prefix script's calls of Wine pass at once.
if [ "\${1:-}" = "build/win32/$PROGRAM.exe" ]; then
    : >"$held/holding"
    while [ ! -e "$held/go" ]; do sleep 0.1; done
fi
exec "$(command -v wine)" "\$@"
EOF_WINE
    chmod +x "$held/wine"
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$first_log" 2>&1 &
    first_pid=$!
    PID=$first_pid
    if ! wait_for_program_window >/dev/null; then
        fail "a start during another run's clean-up: no window of the first; its last lines:"
        tail -n 30 "$first_log" | sed 's/^/  | /'
        return
    fi
    as_new_user "$DISPLAY" env PATH="$held:$PATH" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    until [ -e "$held/holding" ] || ! before "$deadline" || ! kill -0 "$PID" 2>/dev/null; do
        sleep 0.1
    done
    if [ ! -e "$held/holding" ]; then
        fail "a start during another run's clean-up: the second command never started its program; its last lines:"
        tail -n 30 "$log" | sed 's/^/  | /'
        kill -KILL "$first_pid" "$PID" 2>/dev/null
        remove_leftovers "$prefix"
        return
    fi
    SIGNALLED=$(now)
    kill -INT "$first_pid"
    deadline=$(deadline_in "$SIGNAL_TIMEOUT")
    while kill -0 "$first_pid" 2>/dev/null && before "$deadline"; do
        sleep 0.05
    done
    if kill -0 "$first_pid" 2>/dev/null; then
        problems+=("the first command still runs $SIGNAL_TIMEOUT s after SIGINT")
        kill -KILL "$first_pid"
    fi
    wait "$first_pid"
    rc=$?
    local took
    took=$(since "$SIGNALLED")
    # Held 2.5 s more, with no wineserver in the prefix: the second command's watch for a
    # wineserver that has gone, every 2 s, looks at least once at a Wine still starting.
    sleep 2.5
    : >"$held/go"
    [ "$rc" -eq 130 ] || problems+=("the first ended with $rc, not 130")
    ! grep -q 'ending them' "$first_log" ||
        problems+=("the first ended Wine's processes of the second: $(grep -m 1 'ending them' "$first_log")")
    # The first has ended: a window now is the second's (X may give it the first's id again).
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    WINDOW=
    while [ -z "$WINDOW" ] && before "$deadline" && kill -0 "$PID" 2>/dev/null; do
        WINDOW=$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | head -n 1)
        sleep 0.1
    done
    if [ -z "$WINDOW" ]; then
        if kill -0 "$PID" 2>/dev/null; then
            problems+=("no window of the second's program within $WINDOW_TIMEOUT s")
            kill -KILL "$PID"
        fi
        wait "$PID"
        problems+=("the second command ended with $? and no window")
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        pass "a start during another run's clean-up: the first ended with $rc, $took s after SIGINT, having ended nothing of the second's; its window opened"
        close_and_check_exit "$WINDOW"
    else
        fail "a start during another run's clean-up: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (logs $first_log, $log)"
        grep -F 'run-program.sh:' "$first_log" | sed 's/^/  1 | /'
        grep -v '^\[' "$log" | tail -n 10 | sed 's/^/  2 | /'
        kill -KILL "$PID" 2>/dev/null
    fi
    remove_leftovers "$prefix"
}

# lock_openers LOCK HOLDER: the processes that have LOCK open, but HOLDER and its children.
lock_openers() {
    local lock pid
    lock=$(readlink -f "$1")
    for pid in $(find /proc/[0-9]*/fd -lname "$lock" -printf '%h\n' 2>/dev/null | cut -d/ -f3 | sort -un); do
        [ "$pid" = "$2" ] || [ "$(ps -o ppid= -p "$pid" | tr -d ' ')" = "$2" ] || echo "$pid"
    done
}

# check_start_waits_for_cleanup: while another run command ends what is left of Wine in the
# prefix, it holds the prefix's in-use lock alone (here this test holds it): a run command
# then says that it waits, starts no Wine, and starts its program once the lock is free.
check_start_waits_for_cleanup() {
    local log=$SHOTS/start-waits.log lock=$FRESH_HOME/.cache/cube-demos/wineprefix-run.in-use.lock
    local holder deadline problems=() waiting="Waiting for another run command, which ends what is left of Wine in"
    flock -x "$lock" sleep "$WINDOW_TIMEOUT" &
    holder=$!
    deadline=$(deadline_in 10)
    while flock -n -s "$lock" true && before "$deadline"; do sleep 0.05; done
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    # The command opens the lock just before it tries it: from then on it must say that it
    # waits, at once, and start nothing.
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    until [ -n "$(lock_openers "$lock" "$holder")" ] || ! before "$deadline" || ! kill -0 "$PID" 2>/dev/null; do
        sleep 0.1
    done
    # Time for the word, and for a Wine started by mistake to show its window.
    sleep 3
    grep -qF "$waiting" "$log" || problems+=("no \"$waiting ...\" while the lock was held")
    ! grep -q '^Starting' "$log" || problems+=("it started the program while the lock was held")
    [ -z "$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)" ] ||
        problems+=("a window of $PROGRAM opened while the lock was held")
    # The holder's sleep ends, and flock with it, letting the lock go.
    kill "$(pgrep -P "$holder")" 2>/dev/null
    wait "$holder" 2>/dev/null
    WINDOW=
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    while [ -z "$WINDOW" ] && before "$deadline" && kill -0 "$PID" 2>/dev/null; do
        WINDOW=$(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null | head -n 1)
        sleep 0.1
    done
    [ -n "$WINDOW" ] || problems+=("no window of $PROGRAM once the lock was free")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "a start while another run ends Wine's leftovers: it said it waits, and started once the lock was free"
        close_and_check_exit "$WINDOW"
    else
        fail "a start while another run ends Wine's leftovers: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (log $log)"
        grep -v '^\[' "$log" | tail -n 10 | sed 's/^/  | /'
        kill -KILL "$PID" 2>/dev/null
        remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
    fi
}

# check_home_outside_cache: the runs so far wrote nothing into the fresh HOME but
# .cache/cube-demos/ (Wine's menu builder would write into .config and .local), the ~/.wine
# that this test planted aside.
check_home_outside_cache() {
    local outside
    outside=$(cd "$FRESH_HOME" && find . -mindepth 1 -not -path ./.cache -not -path ./.cache/cube-demos \
        -not -path './.cache/cube-demos/*' -not -path ./.wine -not -path './.wine/*' | head -n 5 | tr '\n' ' ')
    if [ -z "$outside" ]; then
        pass "the fresh HOME holds nothing but .cache/cube-demos/ after the runs"
    else
        fail "the runs wrote into the fresh HOME outside .cache/cube-demos/: $outside"
    fi
}

# ---- what is not the command's own ----

# A user's own Wine prefix (USER_PREFIX) and ~/.wine under the fresh HOME, each with a saved
# game and a user.reg, as the command must leave them.
plant_user_prefixes() {
    local dir
    USER_PREFIX=$WORK/my-prefix
    for dir in "$USER_PREFIX" "$FRESH_HOME/.wine"; do
        mkdir -p "$dir/drive_c/users/me" || return 1
        echo "level 7, 1234 points" >"$dir/drive_c/users/me/my-saved-game.txt"
        printf 'WINE REGISTRY Version 2\n[Software\\\\Me] 1700000000\n"Saved"="yes"\n' >"$dir/user.reg"
    done
    USER_PREFIXES_BEFORE=$(user_prefixes_state)
}

# Every entry of both with its type, size, mode, time and, for files, contents' hash.
user_prefixes_state() {
    local dir
    for dir in "$USER_PREFIX" "$FRESH_HOME/.wine"; do
        echo "== $dir"
        (cd "$dir" && find . -printf '%p %y %s %m %T@\n' | LC_ALL=C sort &&
            find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
    done
}

# check_user_prefixes WHEN: both are as they were planted.
check_user_prefixes() {
    local changes
    changes=$(diff <(echo "$USER_PREFIXES_BEFORE") <(user_prefixes_state))
    if [ -z "$changes" ]; then
        pass "$1: $USER_PREFIX and ~/.wine are unchanged, byte for byte"
    else
        fail "$1: the user's prefixes changed:"
        echo "$changes" | head -n 20 | sed 's/^/  | /'
    fi
}

# check_exported_prefix DIR: the command run with WINEPREFIX=DIR says it ignores it, runs in
# its own prefix, and leaves DIR as it was.
check_exported_prefix() {
    local dir=$1 log=$SHOTS/exported-${1##*/}.log started
    started=$(now)
    as_new_user "$DISPLAY" env WINEPREFIX="$dir" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        fail "WINEPREFIX=$dir: no window of $PROGRAM; the command's last lines:"
        tail -n 20 "$log" | sed 's/^/  | /'
    else
        pass "WINEPREFIX=$dir: the window opened in $(since "$started") s"
        close_and_check_exit "$WINDOW"
    fi
    if grep -qF "WINEPREFIX=$dir is ignored" "$log"; then
        pass "WINEPREFIX=$dir: the command says it ignores it: $(grep -F 'is ignored' "$log")"
    else
        fail "WINEPREFIX=$dir: no line saying it is ignored (log $log)"
    fi
    [ -z "$(prefix_processes "$dir")" ] || fail "WINEPREFIX=$dir: Wine runs in it: $(prefix_processes "$dir" | tr '\n' ';')"
    check_user_prefixes "after the command with WINEPREFIX=$dir"
}

# check_stale_run_prefix: the run prefix's .update-timestamp reads a time other than
# wine.inf's, as after a Wine upgrade: Wine would update the copy, rewriting the DLLs it
# shares with the full prefix in place. The command makes the copy again first; nothing of
# the full prefix is written.
check_stale_run_prefix() {
    local prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run full=$FRESH_HOME/.cache/cube-demos/wineprefix
    local log=$SHOTS/stale-prefix.log mark=$WORK/before-stale problems=() written
    echo 1600000000 >"$prefix/.update-timestamp"
    : >"$mark"
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        fail "a run prefix Wine would update: no window of $PROGRAM; the command's last lines:"
        tail -n 20 "$log" | sed 's/^/  | /'
        return
    fi
    close_and_check_exit "$WINDOW"
    grep -q "wineprefix-run: Wine would update it" "$log" || problems+=("no word of the prefix being made again")
    grep -qF "configuration in" "$log" && problems+=("Wine updated the copy: $(grep -F 'configuration in' "$log")")
    grep -qF "files that $prefix shares" "$log" && problems+=("the command found shared files written")
    remove_leftovers "$prefix"
    written=$(find "$full" -type f -links +1 -newer "$mark" -printf '%P\n')
    [ -z "$written" ] || problems+=("$(wc -l <<<"$written") files of the full prefix written, $(head -n 3 <<<"$written" | tr '\n' ' ')")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "a run prefix Wine would update: made again first ($(grep -F 'Wine would update' "$log")); no file of the full prefix written"
    else
        fail "a run prefix Wine would update: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (log $log)"
    fi
}

# ---- the prefixes at their edges ----

# run_and_close LOG [ENV...]: the command, its window closed by Alt+F4 once it draws; sets
# RC and TOOK (from the Alt+F4), RC "no window" when none opened.
run_and_close() {
    local log=$1
    shift
    as_new_user "$DISPLAY" env "$@" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        SIGNALLED=$(now)
        wait_for_end "$SIGNAL_TIMEOUT"
        RC="no window"
        return
    fi
    sleep 1
    xdotool windowfocus "$WINDOW"
    sleep 0.1
    SIGNALLED=$(now)
    xdotool key alt+F4
    wait_for_end "$EXIT_TIMEOUT"
}

# check_shared_file_written: the run prefix's user.reg gains a second link (dated before
# the prefix's ready marker, so that the prefix is used as it is): the wineserver rewrites
# it in place about a second after the program ends. The command waits for that, names the
# file and ends with 1; the next run makes the prefix again first and ends with 0 quietly.
check_shared_file_written() {
    local prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run link=$WORK/user.reg-second-link
    local log=$SHOTS/shared-file.log next_log=$SHOTS/shared-file-next.log problems=()
    ln -f "$prefix/user.reg" "$link"
    touch -d "@$(($(stat -c %Y "$prefix/.cube-demos-ready") - 1))" "$prefix/user.reg"
    run_and_close "$log"
    [ "$RC" = 1 ] || problems+=("exit code $RC, not 1")
    grep -qF "1 file that $prefix shares" "$log" && grep -q "shares.*(user\.reg" "$log" ||
        problems+=("no word of user.reg written in place")
    WINEPREFIX=$prefix wineserver -w 2>/dev/null
    [ "$(stat -c %Y "$link")" -ge "$(stat -c %Y "$prefix/.cube-demos-ready")" ] ||
        problems+=("Wine never wrote user.reg: the case shows nothing")
    run_and_close "$next_log"
    [ "$RC" = 0 ] || problems+=("the next run's exit code $RC, not 0")
    grep -q "wineprefix-run: .*making it again" "$next_log" || problems+=("the next run did not make the prefix again")
    ! grep -qE "files? that $prefix shares" "$next_log" || problems+=("the next run found shared files written too")
    rm -f "$link"
    if [ ${#problems[@]} -eq 0 ]; then
        pass "a registry file with a second link: $(grep -F 'file that' "$log" | cut -c1-140)...; the next run made the prefix again and ended with 0"
    else
        fail "a registry file with a second link: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (logs $log, $next_log)"
        remove_leftovers "$prefix"
    fi
}

# check_build_ended_quietly Ctrl+C|TERM EXIT_CODE: Ctrl+C on a terminal, or SIGTERM to the
# command, while the program is built afresh: after the command's own "stopping the
# preparation", only its own lines reach the output, none of make's ("Terminated", "wait:
# No child processes"). A progress line the build wrote just before may still come.
check_build_ended_quietly() {
    local how=$1 expected=$2 log=$SHOTS/build-quiet-$1.log deadline problems=() noise left
    rm -rf "$CLONE/build"
    if [ "$how" = Ctrl+C ]; then
        start_on_terminal "$log"
    else
        as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
        PID=$!
    fi
    wait_for_build_under_way "$log"
    if ! kill -0 "$PID" 2>/dev/null || grep -q '^Starting' "$log"; then
        fail "$how during the build: the build was over before it could come (log $log)"
        [ "$how" != Ctrl+C ] || stop_terminal
        wait "$PID"
        return
    fi
    SIGNALLED=$(now)
    if [ "$how" = Ctrl+C ]; then
        printf '\003' >&7
    else
        kill -TERM "$PID"
    fi
    wait_for_end "$BUILD_SIGNAL_TIMEOUT"
    [ "$how" != Ctrl+C ] || stop_terminal
    sleep 1  # a killed compiler's parent may take a moment to go too
    # A terminal echoes the Ctrl+C as ^C, before the command's word.
    noise=$(tr -d '\r' <"$log" | sed -n '/stopping the preparation/,$p' | sed 's/^\^C//' | grep -v '^run-program\.sh: ' |
        grep -vE '^\[ *[0-9]+%\] ' | grep . | head -n 3 | paste -sd'|')
    grep -q 'stopping the preparation' "$log" || problems+=("no word of the command's stopping the build")
    [ -z "$noise" ] || problems+=("not the command's own: $noise")
    left=$(clone_processes)
    [ -z "$left" ] || problems+=("build processes left: $(echo "$left" | head -n 3 | tr '\n' ';')")
    while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
    check_no_wine_left
    judge "$how during the build, only the command's own lines after it" "$expected" "$log" "${problems[@]}"
    rm -rf "$CLONE/build"
}

# check_tests_in_a_stale_full_prefix: the full prefix's .update-timestamp reads another time,
# as after a Wine upgrade, and the cross-built tests run with their build up to date
# (`ctest --preset win32-tests`): the prefix is made again first, so that no file it shares
# with the run prefix is written in place.
check_tests_in_a_stale_full_prefix() {
    local full=$FRESH_HOME/.cache/cube-demos/wineprefix run=$FRESH_HOME/.cache/cube-demos/wineprefix-run
    local log=$SHOTS/stale-full-prefix-tests.log mark=$WORK/before-tests problems=() shared written rc
    if ! (as_new_user "" bash -c 'cmake --preset win32-tests && cmake --build --preset win32-tests --target common_tests') \
        >"$log" 2>&1; then
        fail "the tests in a full prefix Wine would update: common_tests did not build (log $log)"
        return
    fi
    shared=$(find "$run" -type f -links +1 | wc -l)
    [ "$shared" -gt 0 ] || problems+=("the run prefix shares no file with the full prefix: the case shows nothing")
    echo 1600000000 >"$full/.update-timestamp"
    : >"$mark"
    (as_new_user "" ctest --preset win32-tests -R '^common_tests$' --output-on-failure) >>"$log" 2>&1
    rc=$?
    [ "$rc" = 0 ] || problems+=("ctest ended with $rc")
    written=$(find "$run" -type f -links +1 -newer "$mark" -printf '%P\n')
    [ -z "$written" ] ||
        problems+=("$(wc -l <<<"$written") of the $shared files it shares with the run prefix written in place ($(head -n 3 <<<"$written" | paste -sd' '))")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "the tests in a full prefix Wine would update: made again first; none of the $shared files it shared with the run prefix written"
    else
        fail "the tests in a full prefix Wine would update: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (log $log)"
    fi
    WINEPREFIX=$full wineserver -w 2>/dev/null
}

# check_cache_place_followed: the build folder was configured with the cache in HOME; then
# XDG_CACHE_HOME names another place and the old one is gone. A shader edited: the build
# compiles it in a prefix in the new place, and makes nothing in the old one.
check_cache_place_followed() {
    local old=$FRESH_HOME/.cache/cube-demos aside=$WORK/cache-aside new=$WORK/xdg-cache
    local log=$SHOTS/cache-place.log problems=() prefix
    for prefix in "$old"/wineprefix*/; do
        [ -d "$prefix" ] && WINEPREFIX=${prefix%/} wineserver -w 2>/dev/null
    done
    mv "$old" "$aside"
    touch "$CLONE/shaders/pixel_shader.hlsl"
    (as_new_user "" env XDG_CACHE_HOME="$new" cmake --build build/win32 --target "$PROGRAM") >"$log" 2>&1 ||
        problems+=("the build failed")
    grep -q 'Compiling ps_4_0' "$log" || problems+=("the shader was not compiled again: the case shows nothing")
    [ ! -e "$old" ] || problems+=("made in the old place: $(find "$old" -maxdepth 1 | tail -n +2 | paste -sd' ')")
    [ -f "$new/cube-demos/wineprefix/.cube-demos-ready" ] || problems+=("no ready prefix in the new place, $new/cube-demos")
    WINEPREFIX=$new/cube-demos/wineprefix wineserver -w 2>/dev/null
    rm -rf "$new" "$old"
    mv "$aside" "$old"
    if [ ${#problems[@]} -eq 0 ]; then
        pass "XDG_CACHE_HOME changed after the first configure, the old cache gone: the shader compiled in a prefix in the new place, nothing made in the old one"
    else
        fail "XDG_CACHE_HOME changed after the first configure: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') (log $log)"
    fi
}

# ---- the ways out that left Wine running ----

# start_on_terminal LOG [ENV...]: the command on a terminal of its own (script), as a user
# starts it, with Ctrl+C typed through fd 7; sets PID.
start_on_terminal() {
    local log=$1
    shift
    mkfifo "$WORK/keyboard"
    as_new_user "$DISPLAY" env "$@" script -qfec "${COMMAND[*]}" /dev/null <"$WORK/keyboard" >"$log" 2>&1 &
    PID=$!
    exec 7>"$WORK/keyboard"
}
stop_terminal() { exec 7>&-; rm -f "$WORK/keyboard"; }

# ended_within SECONDS: whether the command ends within SECONDS.
ended_within() {
    local deadline
    deadline=$(deadline_in "$1")
    while kill -0 "$PID" 2>/dev/null; do
        before "$deadline" || return 1
        sleep 0.05
    done
}

# wait_for_end SECONDS: waits for the command to end (else kills it); sets RC and TOOK
# (from SIGNALLED); RC is "still running" when it had to be killed.
wait_for_end() {
    ended_within "$1"
    TOOK=$(since "$SIGNALLED")
    if kill -0 "$PID" 2>/dev/null; then
        kill -KILL "$PID"
        wait "$PID"
        RC="still running after $1 s"
    else
        wait "$PID"
        RC=$?
    fi
}

# What is left of a case: Wine's processes of the run prefix and visible windows.
leftovers() {
    local prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run id
    prefix_processes "$prefix" | sed 's/^[0-9]* //; s/ *$//' | paste -sd';'
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "window \"$(xdotool getwindowname "$id" 2>/dev/null)\""
    done | paste -sd';'
}

# judge NAME EXPECTED_RC LOG [PROBLEM...]: passes when RC is EXPECTED_RC, nothing is left,
# no error of bash's own is in the command's LOG and no PROBLEM was found; what was left is
# ended either way.
judge() {
    local name=$1 expected=$2 log=$3 left
    shift 3
    local problems=("$@")
    [ "$RC" = "$expected" ] || problems+=("exit code $RC, not $expected")
    ! grep -q 'run-program.sh: line [0-9]*:' "$log" ||
        problems+=("bash's own message reached the output: $(grep -m 1 'run-program.sh: line [0-9]*:' "$log")")
    left=$(leftovers | grep . | paste -sd";")
    [ -z "$left" ] || problems+=("left: $left")
    if [ ${#problems[@]} -eq 0 ]; then
        pass "$name: exit code $RC, $TOOK s after it; no Wine process of the run prefix and no window left"
    else
        fail "$name: $(printf '%s; ' "${problems[@]}" | sed 's/; $//') ($TOOK s after it)"
        remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
    fi
}

# check_crash_then_ctrl_c: the program crashes (crash_program.exe starts a thread at address
# 0 in it), winedbg's "Program Error" box opens, then Ctrl+C: 130 within the command's
# kill time after WM_CLOSE (10 s) and a few seconds more; winedbg and the rest ended.
check_crash_then_ctrl_c() {
    local log=$SHOTS/crash.log prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run output deadline
    if ! output=$(as_new_user "" cmake --build build/win32 --target crash_program 2>&1); then
        fail "crash, then Ctrl+C: crash_program.exe did not build: $(tail -n 5 <<<"$output")"
        return
    fi
    start_on_terminal "$log"
    if ! WINDOW=$(wait_for_program_window); then
        fail "crash, then Ctrl+C: no window of $PROGRAM"
        stop_terminal
        return
    fi
    sleep 1
    if ! output=$(as_new_user "$DISPLAY" env WINEPREFIX="$prefix" WINEDEBUG=-all wine build/win32/crash_program.exe 2>&1); then
        fail "crash, then Ctrl+C: crash_program.exe failed: $output"
    fi
    deadline=$(deadline_in 20)
    until [ -n "$(visible_windows_named 'Program Error')" ] || ! before "$deadline"; do
        sleep 0.1
    done
    local problems=()
    [ -n "$(visible_windows_named 'Program Error')" ] || problems+=("no \"Program Error\" box of winedbg's")
    sleep 0.5
    SIGNALLED=$(now)
    printf '\003' >&7
    wait_for_end "$SIGNAL_TIMEOUT"
    stop_terminal
    grep -q "still run (.*winedbg.*): ending them" "$log" || problems+=("no word of winedbg being ended")
    judge "crash (winedbg's box open), then Ctrl+C" 130 "$log" "${problems[@]}"
    grep -F 'run-program.sh:' "$log" | tr -d '\r' | sed 's/^/  | /'
}

# check_killed_wineserver: the run prefix's wineserver is killed while the program runs,
# which then hangs (or ends with Wine's 0): the command ends it and Wine's services left
# without their server, and ends with 1, within seconds, on its own.
check_killed_wineserver() {
    local log=$SHOTS/killed-wineserver.log prefix=$FRESH_HOME/.cache/cube-demos/wineprefix-run server
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    if ! WINDOW=$(wait_for_program_window); then
        fail "killed wineserver: no window of $PROGRAM"
        return
    fi
    sleep 1
    server=$(prefix_processes "$prefix" | awk '$2 ~ /wineserver/ { print $1 }')
    if [ -z "$server" ]; then
        fail "killed wineserver: no wineserver of $prefix found"
        return
    fi
    SIGNALLED=$(now)
    kill -KILL "$server"
    # The command looks for its wineserver every 2 s while the program runs.
    wait_for_end "$EXIT_TIMEOUT"
    judge "killed wineserver, the command ending on its own" 1 "$log"
    grep -F 'run-program.sh:' "$log" | sed 's/^/  | /'
}

# check_signal_in_gap WHERE LINE: SIGINT between a child's start (LINE, `... &`) and the
# keeping of its PID, a moment no signal from outside can be timed to hit: a copy of the
# command in the clone signals itself right after LINE. WHERE "a build step": 130 within
# seconds, the step ended, no build process left; "the program": 130, the window closed
# through WM_CLOSE and the program ended with 0.
check_signal_in_gap() {
    local where=$1 line=$2 file=$CLONE/scripts/run-program.sh log=$SHOTS/gap-${1// /-}.log problems=() left
    [ "$where" != "a build step" ] || rm -rf "$CLONE/build"
    if [ "$(grep -cxF -- "$line" "$file")" != 1 ]; then
        fail "SIGINT in the gap after $where's start: the line '$line' is not in run-program.sh once"
        return
    fi
    awk -v line="$line" '{ print } $0 == line { print "kill -INT $$" }' "$file" >"$WORK/planted" &&
        cat "$WORK/planted" >"$file"
    SIGNALLED=$(now)
    as_new_user "$DISPLAY" "${COMMAND[@]}" >"$log" 2>&1 &
    PID=$!
    wait_for_end "$WINDOW_TIMEOUT"
    git -C "$CLONE" checkout -q -- scripts/run-program.sh
    sleep 2  # an ended step's processes may take a moment to go; one left goes on
    if [ "$where" = "a build step" ]; then
        # The step is the configuration of a fresh build folder: it writes the CMake cache
        # at its end, unless it was ended (a second or so).
        [ ! -e "$CLONE/build/win32/CMakeCache.txt" ] ||
            problems+=("the step went on after the command ended: build/win32 was configured")
        left=$(clone_processes)
        [ -z "$left" ] || problems+=("build processes left: $(echo "$left" | head -n 3 | tr '\n' ';')")
        while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
        ! grep -q '^Starting' "$log" || problems+=("the command went on to start the program")
    else
        grep -qF "$PROGRAM ended with exit code 0" "$log" || problems+=("no \"$PROGRAM ended with exit code 0\"")
    fi
    judge "SIGINT in the gap after $where's start" 130 "$log" "${problems[@]}"
    grep -F 'run-program.sh:' "$log" | sed 's/^/  | /'
}

# check_two_builds: two run commands started at once on a fresh build folder: one builds,
# the other waits for its build (it says so), and both windows open and end with 0.
check_two_builds() {
    local logs=("$SHOTS/two-builds-1.log" "$SHOTS/two-builds-2.log") pids=() windows=() problems=()
    local started deadline waited i id rc
    rm -rf "$CLONE/build"
    started=$(now)
    for i in 0 1; do
        as_new_user "$DISPLAY" "${COMMAND[@]}" >"${logs[i]}" 2>&1 &
        pids+=($!)
    done
    deadline=$(deadline_in "$WINDOW_TIMEOUT")
    while before "$deadline"; do
        mapfile -t windows < <(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null)
        [ ${#windows[@]} -lt 2 ] || break
        if ! kill -0 "${pids[0]}" 2>/dev/null || ! kill -0 "${pids[1]}" 2>/dev/null; then
            break
        fi
        sleep 0.2
    done
    [ ${#windows[@]} -eq 2 ] || problems+=("${#windows[@]} windows of $PROGRAM, not 2")
    local took
    took=$(since "$started")
    waited=$(grep -lx "Waiting for another run command's build of build/win32\.\.\." "${logs[@]}" | wc -l)
    [ "$waited" -eq 1 ] || problems+=("$waited of the two waited for the other's build, not 1")
    sleep 1
    # Alt+F4 to each window there, one after the other (a window that closes may take the
    # focus from the next one), until both commands have ended.
    deadline=$(deadline_in "$EXIT_TIMEOUT")
    while { kill -0 "${pids[0]}" 2>/dev/null || kill -0 "${pids[1]}" 2>/dev/null; } && before "$deadline"; do
        for id in $(xdotool search --onlyvisible --name "^$PROGRAM" 2>/dev/null); do
            xdotool windowfocus "$id" 2>/dev/null
            sleep 0.2
            xdotool key alt+F4
            sleep 0.5
        done
        sleep 0.2
    done
    for i in 0 1; do
        PID=${pids[i]}
        SIGNALLED=$started
        wait_for_end 1
        [ "$RC" = 0 ] || problems+=("run $((i + 1)) ended with $RC, not 0 (log ${logs[i]})")
    done
    if [ ${#problems[@]} -eq 0 ]; then
        pass "two runs at once, fresh build folder: one waited for the other's build; both windows open in $took s; both ended with 0"
    else
        fail "two runs at once, fresh build folder: $(printf '%s; ' "${problems[@]}" | sed 's/; $//')"
        for i in 0 1; do tail -n 10 "${logs[i]}" | sed "s/^/  $((i + 1)) | /"; done
        remove_leftovers "$FRESH_HOME/.cache/cube-demos/wineprefix-run"
    fi
}

main() {
    local started display accounts
    started=$(now)
    accounts=$(accounts_state)
    rm -rf "$SHOTS"
    mkdir -p "$SHOTS" "$FRESH_HOME"
    if ! git clone -q "$ROOT" "$CLONE"; then
        echo "FAIL cannot clone $ROOT"
        exit 1
    fi
    echo "fresh clone of $(git -C "$CLONE" log -1 --format='%h %s') in $CLONE, HOME=$FRESH_HOME"
    plant_user_prefixes || fail "cannot plant the user's prefixes"
    check_help
    refused "no DISPLAY" "" "DISPLAY is not set"
    if display=$(unused_display); then
        refused "DISPLAY=$display, which nobody serves" "$display" "does not answer"
    else
        fail "no unused display number between 79 and 199"
    fi
    check_silent_display
    if start_display; then
        check_signal_in_build TERM 143
        check_signal_in_build INT 130
        check_build_ended_quietly Ctrl+C 130
        check_build_ended_quietly TERM 143
        # shellcheck disable=SC2016  # the line as the script has it
        check_signal_in_gap "a build step" '  setsid env --ignore-signal=PIPE "$@" 1>&"$out" 2>&"$err" &'
        check_two_builds
        check_run "$(id -un)"
        check_signal INT 130
        check_signal TERM 143
        check_signal Ctrl+C 130
        check_signal Ctrl+C-piped 130
        check_signal Ctrl+C-twice 130
        # shellcheck disable=SC2016  # the line as the script has it
        check_signal_in_gap "the program" 'wine "build/win32/$program.exe" 8>&- &'
        check_two_runs
        check_start_during_cleanup
        check_start_waits_for_cleanup
        check_exported_prefix "$USER_PREFIX"
        check_exported_prefix "$FRESH_HOME/.wine"
        check_stale_run_prefix
        check_crash_then_ctrl_c
        check_killed_wineserver
        check_shared_file_written
        check_tests_in_a_stale_full_prefix
        check_cache_place_followed
        check_user_prefixes "after every case (the others without WINEPREFIX)"
        check_home_outside_cache
        if [ "$(id -u)" != 0 ]; then
            echo "NOTE not root: the run as a user without root is left out (root switches to an id without an account for it)"
        elif make_test_user; then
            echo "as user id $TEST_ID (no account; USER=$TEST_NAME): HOME=$FRESH_HOME, clone $CLONE"
            check_run "id-$TEST_ID"
            remove_test_user
        else
            fail "cannot set up a user id without an account, with its own HOME and clone"
        fi
    else
        fail "cannot start Xvfb"
    fi
    check_accounts "$accounts"
    echo "run command: $PASSED passed, $FAILED failed, in $(since "$started") s; artifacts in $SHOTS"
    [ "$FAILED" -eq 0 ] && [ "$PASSED" -gt 0 ]
}

main
