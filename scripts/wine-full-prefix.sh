#!/usr/bin/env bash
# Runs a Windows program under Wine, without a display, in the full prefix of the user's
# cache: the build's shader compile tool and the cross-built tests (CMake's emulator).
#   bash scripts/wine-full-prefix.sh PROGRAM.exe [ARGUMENT...]
# The prefix is ${XDG_CACHE_HOME:-$HOME/.cache}/cube-demos/wineprefix as the environment
# names it now, not as it did when the build folder was configured, and it is made ready
# first (scripts/make-wine-prefix.sh --unmanaged: at once when it is): Wine started in a
# prefix it would update rewrites the DLLs and EXEs in place, and those are the files that
# every copy of it (the run command's, the end-to-end runs') shares in hard links.
# A WINEPREFIX of the caller's is ignored (and left as it is). The exit code is the
# program's, or the prefix script's when the prefix cannot be made.
set -euo pipefail

case "${1:-}" in
  -h|--help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
  '') echo "wine-full-prefix.sh: no program to run; usage: bash scripts/wine-full-prefix.sh PROGRAM.exe [ARGUMENT...]" >&2; exit 2 ;;
  -*) echo "wine-full-prefix.sh: unknown option '$1' (--help shows the usage)" >&2; exit 2 ;;
esac

prefix=${XDG_CACHE_HOME:-$HOME/.cache}/cube-demos/wineprefix
bash "$(dirname "${BASH_SOURCE[0]}")/make-wine-prefix.sh" --unmanaged "$prefix" >&2
# No Mono or Gecko, no menu entries from Wine's menu builder, and no display: these
# programs need none, and a build must not touch one.
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY
exec wine "$@"
