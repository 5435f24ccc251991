#!/usr/bin/env bash
# Builds one of the Windows programs and starts it under Wine on your X display.
# Run `bash scripts/run-program.sh --help` for the usage.
set -euo pipefail

# The real path, so that a symlink to this script finds the tree.
script=$(readlink -f "${BASH_SOURCE[0]}")
# Started in the background by a non-interactive shell (`... &`), this script finds SIGINT
# ignored, and bash cannot trap a signal ignored on entry: it starts again with SIGINT
# restored, so that `kill -INT` closes the program as Ctrl+C does.
if [ -z "${RUN_PROGRAM_SIGINT_RESTORED:-}" ] &&
  (((0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status) & 0x2) != 0)); then
  RUN_PROGRAM_SIGINT_RESTORED=1 exec env --default-signal=INT "$BASH" "$script" "$@"
fi
unset RUN_PROGRAM_SIGINT_RESTORED

usage() {
  cat <<'EOF'
usage: bash scripts/run-program.sh [--d3d wined3d-gl|wined3d-vulkan|dxvk] Vestrel|Quorlen

Builds build/win32/<program>.exe and starts it under Wine on your X display ($DISPLAY).
  Vestrel   one spinning cube
  Quorlen   a 5 x 5 x 5 grid of cubes: Down brings it closer, Up moves it away
Closing the window (or Alt+F4) ends the program; its exit code is this command's.
Ctrl+C (SIGINT) or SIGTERM closes the window too, then the command ends with 130 or 143;
during the build they end the build, and the command with it.
Program names may be written in any case; --d3d may come anywhere, as --d3d=VALUE too.
JOBS=N limits the build to N compile jobs.
--d3d chooses the Direct3D 11 underneath:
  wined3d-gl      Wine's own, on OpenGL (the default)
  wined3d-vulkan  Wine's own, on Vulkan
  dxvk            DXVK, fetched once (scripts/fetch-dxvk.sh), in a prefix of its own;
                  it does not act on Alt+Enter. It shows its warnings and errors only
                  (DXVK_LOG_LEVEL=info shows all it says)
EOF
}

# refuse MESSAGE: a command line this script cannot take, refused before anything is done.
refuse() {
  echo "run-program.sh: $*" >&2
  echo "usage: bash scripts/run-program.sh [--d3d wined3d-gl|wined3d-vulkan|dxvk] Vestrel|Quorlen (--help: more)" >&2
  exit 2
}

d3d=wined3d-gl
program=
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --d3d=*) d3d=${1#--d3d=} ;;
    --d3d)
      [ $# -ge 2 ] || refuse "--d3d needs a value: wined3d-gl, wined3d-vulkan or dxvk"
      d3d=$2
      shift
      ;;
    -*) refuse "unknown option '$1'" ;;
    *)
      [ -z "$program" ] || refuse "one program at a time ('$program' and '$1' were given)"
      case "${1,,}" in
        vestrel) program=Vestrel ;;
        quorlen) program=Quorlen ;;
        *) refuse "unknown program '$1' (Vestrel or Quorlen)" ;;
      esac
      ;;
  esac
  shift
done
case "$d3d" in
  wined3d-gl|wined3d-vulkan|dxvk) ;;
  *) refuse "unknown Direct3D 11 '$d3d' after --d3d (wined3d-gl, wined3d-vulkan or dxvk)" ;;
esac
[ -n "$program" ] || refuse "no program named: Vestrel or Quorlen"

cd "$(dirname "$script")/.."

CLOSE_TIMEOUT=10    # seconds for the program to end after WM_CLOSE, and for its prefix to empty
DISPLAY_TIMEOUT=5   # seconds for the display to answer; one that works answers at once

# What runs now, for the signal handler: a step of the preparation (in a session of its
# own) or the program (Wine, in a process group of its own).
step_pid=
step_relays=
pid=
# Set from the start of a child until its PID is kept: a signal then is only noted, and
# handled once the PID is known (between `... &` and `pid=$!` the handler would find none).
starting=
pending_signal=
# A file made just before the program starts: Wine's writes after it are the run's.
started_mark=
# Set when Wine's processes had to be ended once the program was over.
ENDED_WINE=
# The background watch for the prefix's wineserver while the program runs.
watcher_pid=

# say MESSAGE: on stderr. A reader that has gone (the terminal's Ctrl+C reaches a whole
# pipeline, `... | tee log` included) must not keep the window from being closed.
say() { echo "run-program.sh: $*" >&2 || true; }

# wait_for_child PID SECONDS: waits at most SECONDS for this shell's child PID and puts its
# exit code in CHILD_STATUS. Bash keeps an ended child's status until it is waited for, so
# this never asks about a PID that has been reaped and given to another process since.
wait_for_child() {
  local child=$1 timer ended='' status
  sleep "$2" &
  timer=$!
  wait -n -p ended "$child" "$timer"
  status=$?
  [ "$ended" != "$timer" ] || return 1
  # SIGKILL: in the signal handler the timer has inherited SIGTERM and SIGINT as ignored.
  kill -KILL "$timer" 2>/dev/null
  wait "$timer" 2>/dev/null
  CHILD_STATUS=$status
}

# still_running PID: this shell's child PID has not ended, as far as bash knows.
still_running() { jobs -rp | grep -qx "$1"; }

# run_step COMMAND...: a step of the preparation in a session (and process group) of its
# own, waited for in the background: bash runs a trap only once a foreground command has
# ended, and the handler ends the whole step, the compilers with it. Its output reaches
# this command's through two relays (cat), which the handler ends first: what the step's
# processes say while they are being ended (make's "Terminated", "wait: No child
# processes", "Deleting file") goes nowhere. They ignore SIGPIPE, so that writing to a
# relay that is gone fails instead of ending them before make has deleted a half-made
# target. A relay ends by itself once nothing writes to it any more.
run_step() {
  local status=0 out err
  starting=yes
  exec {out}> >(exec cat)
  step_relays=$!
  exec {err}> >(exec cat >&2)
  step_relays+=" $!"
  setsid env --ignore-signal=PIPE "$@" 1>&"$out" 2>&"$err" &
  step_pid=$!
  exec {out}>&- {err}>&-
  starting=
  [ -z "$pending_signal" ] || on_signal "$pending_signal"
  wait "$step_pid" || status=$?
  step_pid=
  return "$status"
}

end_step() {
  say "stopping the preparation (the build, or the Wine prefix being made)..."
  # shellcheck disable=SC2086  # the PIDs are words
  kill -KILL $step_relays 2>/dev/null
  # The process too: a step just started may not have made its session (the group) yet.
  kill -TERM -- "-$step_pid" 2>/dev/null
  kill -TERM "$step_pid" 2>/dev/null
  local deadline=$((SECONDS + CLOSE_TIMEOUT))
  if ! wait_for_child "$step_pid" "$CLOSE_TIMEOUT" && still_running "$step_pid"; then
    kill -KILL -- "-$step_pid" 2>/dev/null
    kill -KILL "$step_pid" 2>/dev/null
  fi
  # The rest of the group too: make ends at once, but a prefix being made ends Wine's
  # processes there first, once wineboot has gone (left running, they would hold the
  # prefix's lock, and the next run command would wait for them).
  while kill -0 -- "-$step_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  kill -KILL -- "-$step_pid" 2>/dev/null || true
}

# The program's visible windows, by the process that owns them (Wine gives each X window
# its process's PID): this command's alone, though other run commands, of other trees
# too, may run the same program in the same prefix.
program_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true; }

# The window is closed as a user closes it: the close request a window manager sends,
# which Wine turns into WM_CLOSE, to this process's windows (an error box's too). It is
# sent again every 2 s while the program runs, so that a window that was not there yet
# gets it too.
close_program() {
  local deadline windows
  say "closing $program's window (WM_CLOSE)..."
  deadline=$((SECONDS + CLOSE_TIMEOUT))
  CHILD_STATUS=
  while [ "$SECONDS" -lt "$deadline" ]; do
    mapfile -t windows < <(program_windows)
    [ ${#windows[@]} -eq 0 ] || python3 scripts/close_window.py "${windows[@]}" >/dev/null 2>&1
    wait_for_child "$pid" 2 && break
    # Without its wineserver (one that was killed) no message reaches the program.
    if still_running "$pid" && ! grep -q ' wineserver' <<<"$(wine_processes)"; then
      say "the prefix's wineserver is gone: $program cannot get WM_CLOSE"
      break
    fi
  done
  if [ -z "$CHILD_STATUS" ]; then
    say "$program did not end after WM_CLOSE: killing it"
    still_running "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    CHILD_STATUS=$?
  fi
  say "$program ended with exit code $CHILD_STATUS"
  end_prefix "$CLOSE_TIMEOUT"
}

# Wine's processes of this command's prefix (wineserver, services, winedbg and the rest):
# the processes whose WINEPREFIX it is and whose executable is Wine's, as "PID NAME" lines.
wine_processes() {
  local environ process executable name
  # One grep over every process's environment: a command per process takes seconds.
  while read -r environ; do
    process=${environ#/proc/}
    process=${process%/environ}
    executable=$(readlink "/proc/$process/exe" 2>/dev/null) || continue
    case "${executable##*/}" in
      wine*) ;;
      *) continue ;;
    esac
    name=$(head -zn 1 "/proc/$process/cmdline" 2>/dev/null | tr -d '\0')
    echo "$process ${name##*[\\/]}"
  done < <(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null)
}

# end_prefix SECONDS: once the program has ended. Wine's processes of the prefix end a few
# seconds after the last program; unless another program runs in the prefix, they are
# waited for SECONDS (0: not while their wineserver runs, which ends them). Those still
# there then, left without their wineserver (one that was killed), or held by winedbg (its
# box after a crash, which nobody answers), are ended, once the prefix is this command's
# own: no other program runs in it, and no other run command holds its in-use lock.
end_prefix() {
  local wait_seconds=$1 deadline polls=0 left
  ! other_program_in_prefix || return 0
  deadline=$((SECONDS + wait_seconds))
  while left=$(wine_processes) && [ -n "$left" ]; do
    if grep -q ' wineserver' <<<"$left"; then
      [ "$wait_seconds" -gt 0 ] || return 0
      grep -q ' winedbg' <<<"$left" && break
      [ "$SECONDS" -lt "$deadline" ] || break
    else
      # Without their wineserver they never end; they may take a second to go after it.
      [ "$polls" -lt 5 ] || break
    fi
    polls=$((polls + 1))
    sleep 0.2
  done
  [ -n "$left" ] || return 0
  ! other_program_in_prefix || return 0
  # Another run command's Wine that is starting shows neither a window nor its program's
  # command line yet: only its lock tells it from what is left of this one's. A failed
  # attempt drops this command's shared hold too, which its ended program needs no more.
  flock -n -x 8 || return 0
  left=$(wine_processes)
  [ -z "$left" ] || end_wine_processes "$left"
  # The next run command may start its Wine now.
  flock -u 8
}

# end_wine_processes LEFT: ends the processes of wine_processes' lines LEFT.
end_wine_processes() {
  local left=$1 pids
  ENDED_WINE=yes
  say "Wine's processes of $WINEPREFIX still run ($(cut -d' ' -f2- <<<"$left" | paste -sd, | sed 's/,/, /g')): ending them"
  # wineserver -k ends its processes; those it has lost, only a signal ends.
  if grep -q ' wineserver' <<<"$left"; then
    wineserver -k 2>/dev/null 8>&- || true
    for _ in $(seq 20); do
      left=$(wine_processes)
      [ -n "$left" ] || return 0
      sleep 0.1
    done
  fi
  mapfile -t pids < <(cut -d' ' -f1 <<<"$left")
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

# watch_wineserver: in the background while the program runs, every 2 s. A program whose
# wineserver has gone (one that was killed) hangs, and can never end on its own: it is
# ended, and the watcher exits with 3. A Wine that is starting (it has not taken its
# program's command line yet) starts a wineserver of its own when there is none: it is
# left to it. (The main shell waits with a plain `wait`: a trap that comes inside
# `wait -n` cannot wait for children itself.)
watch_wineserver() {
  local timer
  trap 'kill "$timer" 2>/dev/null; exit 0' TERM
  while :; do
    sleep 2 &
    timer=$!
    wait "$timer"
    kill -0 "$pid" 2>/dev/null || exit 0
    wine_started || continue
    grep -q ' wineserver' <<<"$(wine_processes)" && continue
    say "the prefix's wineserver is gone: $program cannot go on; ending it"
    kill -KILL "$pid" 2>/dev/null || true
    exit 3
  done
}

# check_shared_files: fails (and says so) when Wine wrote, since the program was started,
# into a file that the prefix shares (a hard link, such as its DLLs, which are the full
# prefix's): that is a file of the full prefix and of every copy. make-wine-prefix.sh then
# makes the copy again on the next run, and the full prefix too when the file is one of
# its own. Called once the prefix's wineserver has ended: it writes the registry last.
check_shared_files() {
  local written
  [ -n "$started_mark" ] || return 0
  written=$(find "$WINEPREFIX" -type f -links +1 -newer "$started_mark" -printf '%P\n' 2>/dev/null || true)
  rm -f "$started_mark"
  started_mark=
  [ -n "$written" ] || return 0
  local count names noun=files
  count=$(wc -l <<<"$written")
  [ "$count" -ne 1 ] || noun="file"
  names=$(head -n 3 <<<"$written" | paste -sd, | sed 's/,/, /g')
  [ "$count" -le 3 ] || names+=", ..."
  say "Wine wrote into $count $noun that $WINEPREFIX shares with another folder in hard links ($names):" \
    "it is made again on the next run, and the full prefix with it where they are the full prefix's files"
  return 1
}

# wine_started: this command's Wine has taken its program's command line, as Wine does once
# it is connected to its wineserver.
wine_started() {
  local command
  IFS= read -r -d '' command 2>/dev/null <"/proc/$pid/cmdline" || return 1
  case "$command" in
    *.exe* | *.EXE*) return 0 ;;
  esac
  return 1
}

# Whether a Windows program runs in this prefix, Wine's own (in C:\windows) aside: another
# run command's, for instance. Wine shows a program's command line as its process's.
other_program_in_prefix() {
  local environ process command
  for environ in /proc/[0-9]*/environ; do
    process=${environ#/proc/}
    process=${process%/environ}
    # stderr before the input: a process that ended since the glob makes the < fail.
    IFS= read -r -d '' command 2>/dev/null <"/proc/$process/cmdline" || continue
    # shellcheck disable=SC1003  # the backslashes are Windows' path separators, not escapes
    case "$command" in
      'C:\windows\'* | 'c:\windows\'*) continue ;;
      *.exe* | *.EXE*) ;;
      *) continue ;;
    esac
    grep -qzxF "WINEPREFIX=$WINEPREFIX" "$environ" 2>/dev/null && return 0
  done
  return 1
}

# On Ctrl+C, SIGTERM or a closed terminal: during the preparation its step is ended; once
# the program runs, its window is closed, the program waited for and the prefix's Wine
# processes given time to end. Then this command ends as one ended by the signal does
# (128 + its number). A second signal, or a pipe whose reader has gone, changes nothing.
on_signal() {
  local status=$1
  if [ -n "$starting" ]; then
    pending_signal=$status
    return
  fi
  trap '' INT TERM HUP PIPE
  set +e
  if [ -n "$step_pid" ]; then
    end_step
  elif [ -n "$pid" ]; then
    [ -z "$watcher_pid" ] || kill -TERM "$watcher_pid" 2>/dev/null
    close_program
    check_shared_files
  fi
  exit "$status"
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

# Only prefixes of its own, in the user's cache: a WINEPREFIX of the caller's (~/.wine, say)
# is never used, so nothing this command does can change it.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/cube-demos
run_prefix=$cache/wineprefix-run
[ "$d3d" != dxvk ] || run_prefix=$cache/wineprefix-run-dxvk
if [ -n "${WINEPREFIX:-}" ] && [ "$WINEPREFIX" != "$run_prefix" ]; then
  say "WINEPREFIX=$WINEPREFIX is ignored (and left as it is): the program runs in this command's own prefix, $run_prefix"
fi
unset WINEPREFIX

# Only what building and running need; the test command checks the rest.
if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh --run
else
  bash scripts/install-deps.sh --run --check || exit 1
fi

# The display first: a build is no use when nobody can see the window.
if [ -z "${DISPLAY:-}" ]; then
  echo "run-program.sh: DISPLAY is not set: run this in a graphical session (an X display)," \
    "or see the README's \"Without a display\" for a virtual one" >&2
  exit 1
fi
if ! command -v xdpyinfo >/dev/null; then
  echo "run-program.sh: xdpyinfo not found: install x11-utils (bash scripts/install-deps.sh --run, as root)" >&2
  exit 1
fi
display_status=0
timeout -k 1 "$DISPLAY_TIMEOUT" xdpyinfo >/dev/null 2>&1 || display_status=$?
case "$display_status" in
  0) ;;
  124|137)
    echo "run-program.sh: the X display '$DISPLAY' does not answer: it took the connection but said nothing in $DISPLAY_TIMEOUT s (is the server stopped, or not an X server?)" >&2
    exit 1
    ;;
  *)
    echo "run-program.sh: the X display '$DISPLAY' does not answer: is the session running, and may you use it (xhost, XAUTHORITY)?" >&2
    exit 1
    ;;
esac

# One build of the tree at a time: a second run command waits for the first one's build
# instead of compiling the same objects and shaders beside it. The lock is this shell's
# (fd 7), closed for the build's processes, so that none outlives the build holding it.
mkdir -p build
exec 7>>build/.win32.lock
if ! flock -n 7; then
  echo "Waiting for another run command's build of build/win32..."
  run_step flock 7
fi
# shellcheck source=scripts/stale-build-dirs.sh
source scripts/stale-build-dirs.sh
# The build's output reaches the terminal through a relay (run_step): CMake keeps its
# colours when this command's output is a terminal.
[ ! -t 1 ] || export CLICOLOR_FORCE=1
start_stale_build_dirs_afresh "$PWD" build/win32 7>&-
echo "Building $program (build/win32)..."
run_step cmake --preset win32 >/dev/null 7>&-
run_step cmake --build --preset win32 --target "$program" --parallel "${JOBS:-$(nproc)}" 7>&-
exec 7>&-

# Wine takes the ANSI code page from LC_CTYPE alone: Windows-1250 there, so that the
# Polish letters of the caption show, and the user's own language for the rest, Wine's
# messages included. LC_ALL would override LC_CTYPE; its value becomes LANG instead.
if [ -n "${LC_ALL:-}" ]; then
  export LANG=$LC_ALL
  unset LC_ALL
fi
export LC_CTYPE=cs_CZ.UTF-8
# NOTE: Wine finds no language in a C locale (C.UTF-8 included) and then speaks the
# LC_CTYPE one, Czech; a plain C for LC_MESSAGES keeps its messages in English.
case "${LC_MESSAGES:-${LANG:-C}}" in
  C|C.*|POSIX) export LC_MESSAGES=C ;;
esac
if ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
  echo "run-program.sh: the cs_CZ.UTF-8 locale is missing, so the caption's Polish letters will not show" \
    "(bash scripts/install-deps.sh, as root)" >&2
fi

# Wine's own Direct3D takes its renderer from WINE_D3D_CONFIG too; DXVK needs its DLLs in
# a prefix of their own.
prefix_options=()
case "$d3d" in
  wined3d-gl) export WINE_D3D_CONFIG=${WINE_D3D_CONFIG:+$WINE_D3D_CONFIG,}renderer=gl ;;
  wined3d-vulkan) export WINE_D3D_CONFIG=${WINE_D3D_CONFIG:+$WINE_D3D_CONFIG,}renderer=vulkan ;;
  dxvk)
    prefix_options=(--dxvk)
    export DXVK_LOG_PATH=${DXVK_LOG_PATH:-none}  # its log on the terminal only
    # Its warnings and errors only: at info it says some 200 lines on every start.
    export DXVK_LOG_LEVEL=${DXVK_LOG_LEVEL:-warn}
    ;;
esac
export WINEPREFIX=$run_prefix
# A copy of the full prefix in hard links, but for what differs: a few MB.
run_step bash scripts/make-wine-prefix.sh "${prefix_options[@]}" --full "$cache/wineprefix" "$WINEPREFIX"
# Nothing written outside the cache: no menu entries from Wine's menu builder, and Mesa's
# shader cache in ours.
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export MESA_SHADER_CACHE_DIR=${MESA_SHADER_CACHE_DIR:-$cache}

# Every run command of this prefix holds its in-use lock (shared) from before its Wine
# starts until it ends; one that ends what is left of Wine in the prefix takes it alone
# for that moment (end_prefix), and a run starting then waits for it. Wine's processes do
# not have it open: a wineserver that outlives its run must not count as one.
exec 8>>"$WINEPREFIX.in-use.lock"
if ! flock -n -s 8; then
  echo "Waiting for another run command, which ends what is left of Wine in $WINEPREFIX..."
  run_step flock -s 8
fi
echo "Starting $program; close its window (or press Alt+F4, or Ctrl+C here) to end it."
# Wine in a process group of its own: the terminal's Ctrl+C (Ctrl+\, Ctrl+Z too) reaches
# this script alone, which closes the window; what Wine would make of them plays no part.
started_mark=$(mktemp "${TMPDIR:-/tmp}/cube-demos-run.XXXXXX")
trap 'rm -f "$started_mark"' EXIT
set -m
starting=yes
wine "build/win32/$program.exe" 8>&- &
pid=$!
starting=
set +m
[ -z "$pending_signal" ] || on_signal "$pending_signal"
watch_wineserver &
watcher_pid=$!
status=0
# (Bash's own line about a program killed, "Killed  wine ...", goes nowhere.)
wait "$pid" 2>/dev/null || status=$?
# The watcher's own exit code 3: it ended the program.
kill -TERM "$watcher_pid" 2>/dev/null || true
watcher_status=0
wait "$watcher_pid" || watcher_status=$?
[ "$watcher_status" -ne 3 ] || status=1
# An end that the program did not choose (one killed from outside: 137) is said too.
[ "$status" -eq 0 ] || [ "$watcher_status" -eq 3 ] || say "$program ended with exit code $status"
# The program has ended: a signal now changes nothing but for ending what is left of Wine.
trap '' INT TERM HUP PIPE
# A program that ended on its own with Wine's processes of its prefix left behind without
# their wineserver (one that was killed) ended with Wine broken: its 0 says nothing.
end_prefix 0
[ -z "$ENDED_WINE" ] || [ "$status" -ne 0 ] || status=1
# The prefix's wineserver writes the registry when it ends, a second or more after the
# program: the shared files are looked at after that (unless another program keeps it
# running; that run's own look comes after this one's, and sees these writes too).
end_prefix "$CLOSE_TIMEOUT"
check_shared_files || [ "$status" -ne 0 ] || status=1
exit "$status"
