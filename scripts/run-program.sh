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
Ctrl+C (SIGINT) or SIGTERM closes the window too, then the command ends with 130 or 143.
Program names may be written in any case. JOBS=N limits the build to N compile jobs.
--d3d chooses the Direct3D 11 underneath:
  wined3d-gl      Wine's own, on OpenGL (the default)
  wined3d-vulkan  Wine's own, on Vulkan
  dxvk            DXVK, fetched once (scripts/fetch-dxvk.sh), in a prefix of its own;
                  it does not act on Alt+Enter
EOF
}

case "${1:-}" in
  -h|--help) usage; exit 0 ;;
esac
d3d=wined3d-gl
if [ "${1:-}" = --d3d ]; then
  case "${2:-}" in
    wined3d-gl|wined3d-vulkan|dxvk) d3d=$2 ;;
    *) echo "run-program.sh: unknown Direct3D 11 '${2:-}' after --d3d" >&2; usage >&2; exit 2 ;;
  esac
  shift 2
fi
if [ $# -ne 1 ]; then
  usage >&2
  exit 2
fi
case "${1,,}" in
  vestrel) program=Vestrel ;;
  quorlen) program=Quorlen ;;
  *) echo "run-program.sh: unknown program '$1'" >&2; usage >&2; exit 2 ;;
esac

cd "$(dirname "$script")/.."

if [ "$(id -u)" = 0 ]; then
  bash scripts/install-deps.sh
else
  bash scripts/install-deps.sh --check || exit 1
fi

# The display first: a build is no use when nobody can see the window.
if [ -z "${DISPLAY:-}" ]; then
  echo "run-program.sh: DISPLAY is not set: run this in a graphical session (an X display)" >&2
  exit 1
fi
if ! command -v xdpyinfo >/dev/null; then
  echo "run-program.sh: xdpyinfo not found: install x11-utils (bash scripts/install-deps.sh, as root)" >&2
  exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
  echo "run-program.sh: the X display '$DISPLAY' does not answer: is the session running, and may you use it (xhost, XAUTHORITY)?" >&2
  exit 1
fi

# shellcheck source=scripts/stale-build-dirs.sh
source scripts/stale-build-dirs.sh
start_stale_build_dirs_afresh "$PWD" build/win32
echo "Building $program (build/win32)..."
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target "$program" --parallel "${JOBS:-$(nproc)}"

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
run_prefix=wineprefix-run
prefix_options=()
case "$d3d" in
  wined3d-gl) export WINE_D3D_CONFIG=${WINE_D3D_CONFIG:+$WINE_D3D_CONFIG,}renderer=gl ;;
  wined3d-vulkan) export WINE_D3D_CONFIG=${WINE_D3D_CONFIG:+$WINE_D3D_CONFIG,}renderer=vulkan ;;
  dxvk)
    run_prefix=wineprefix-run-dxvk
    prefix_options=(--dxvk)
    export DXVK_LOG_PATH=${DXVK_LOG_PATH:-none}  # its log on the terminal only
    ;;
esac
cache=${XDG_CACHE_HOME:-$HOME/.cache}/cube-demos
export WINEPREFIX=${WINEPREFIX:-$cache/$run_prefix}
# A copy of the full prefix in hard links, but for what differs: a few MB.
bash scripts/make-wine-prefix.sh "${prefix_options[@]}" --full "$cache/wineprefix" "$WINEPREFIX"
export WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="

CLOSE_TIMEOUT=10  # seconds for the program to end after WM_CLOSE, and for its prefix to empty

# On Ctrl+C, SIGTERM or a closed terminal: the window is closed as a user closes it
# (WM_CLOSE), the program is waited for, and the prefix's Wine processes are given time to
# end; then this command ends as one ended by the signal does (128 + its number).
# NOTE: taskkill names the program, so every instance of it in this prefix gets WM_CLOSE.
close_program() {
  local status=$1 deadline rc=0
  trap '' INT TERM HUP
  if [ -z "${pid:-}" ]; then
    exit "$status"
  fi
  echo "run-program.sh: closing $program's window (WM_CLOSE)..." >&2
  wine taskkill /im "$program.exe" >/dev/null 2>&1 || true
  deadline=$((SECONDS + CLOSE_TIMEOUT))
  while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run-program.sh: $program did not end within $CLOSE_TIMEOUT s of WM_CLOSE: killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || rc=$?
  echo "run-program.sh: $program ended with exit code $rc" >&2
  # Wine's own processes of the prefix (wineserver, services) end a few seconds after the
  # last program; they are waited for, unless another program still runs in the prefix.
  timeout "$CLOSE_TIMEOUT" wineserver -w || true
  exit "$status"
}
trap 'close_program 130' INT
trap 'close_program 143' TERM
trap 'close_program 129' HUP

echo "Starting $program; close its window (or press Alt+F4, or Ctrl+C here) to end it."
# Wine in a process group of its own: the terminal's Ctrl+C (Ctrl+\, Ctrl+Z too) reaches
# this script alone, which closes the window; what Wine would make of them plays no part.
set -m
wine "build/win32/$program.exe" &
pid=$!
set +m
wait "$pid"
