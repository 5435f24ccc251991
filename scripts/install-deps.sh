#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
# Does nothing but say so when everything is already there.
#   bash scripts/install-deps.sh            (as root: installs what is missing, and fetches DXVK)
#   bash scripts/install-deps.sh --run      (only what building and running a program needs)
#   bash scripts/install-deps.sh --check    (anyone: names what is missing, exits 1 if anything is;
#                                            with --run, of what running needs)
set -euo pipefail

usage() {
  sed -n '2,7s/^# \{0,1\}//p' "$0"
}

# Building the Windows programs (the shaders compile under Wine) and running them on an X
# display: Wine's Direct3D on OpenGL and on Vulkan, xdpyinfo to see that the display
# answers, xdotool and Python to find and close the program's own window, the locales to
# make the Windows-1250 one.
run_packages=(
  cmake make g++-mingw-w64-i686 python3 locales
  wine wine32:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
  mesa-vulkan-drivers:i386
  x11-utils xdotool
)
# The tests, the checks and the benchmarks: the native build and its libraries (CLI11 reads
# the tools' command lines), the second compiler, the formatter, the analysers
# (clang-tidy, shellcheck, pyflakes), the virtual displays and the screenshots, pefile.
test_packages=(
  g++ libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libcli11-dev valgrind
  clang lld clang-format clang-tidy shellcheck pyflakes3
  xvfb xauth imagemagick icoutils x11-apps
  python3-pefile python3-matplotlib
)

check=
only_run=
for argument in "$@"; do
  case "$argument" in
    -h|--help) usage; exit 0 ;;
    --check) check=yes ;;
    --run) only_run=yes ;;
    *)
      echo "install-deps.sh: unknown argument '$argument'" >&2
      usage >&2
      exit 2
      ;;
  esac
done

packages=("${run_packages[@]}")
[ -n "$only_run" ] || packages+=("${test_packages[@]}")
needs="building, running and testing"
[ -z "$only_run" ] || needs="building and running the programs"

missing=()
for package in "${packages[@]}"; do
  # Removed packages keep a status ("deinstall ok config-files"): only installed ones count.
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
    missing+=("$package")
done

# The Polish caption reads right only under the Windows-1250 code page, which Wine
# takes from a Czech or Polish locale.
has_locale() { locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf8$'; }

if [ -n "$check" ] || [ "$(id -u)" != 0 ]; then
  has_locale || missing+=("the cs_CZ.UTF-8 locale")
  if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps.sh: everything $needs need is installed"
    exit 0
  fi
  echo "Not installed: ${missing[*]}." >&2
  echo "Root must run this once (sudo may not be there; \`su -\` then): bash $(realpath "${BASH_SOURCE[0]}")${only_run:+ --run}" >&2
  echo "then run your command again." >&2
  exit 1
fi

if [ ${#missing[@]} -eq 0 ] && has_locale; then
  echo "install-deps.sh: everything $needs need is installed"
fi
if [ ${#missing[@]} -gt 0 ]; then
  # 32-bit Wine needs the i386 architecture.
  dpkg --add-architecture i386
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

if ! has_locale; then
  localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
fi

# DXVK, the third Direct3D 11 of the end-to-end runs (Debian 12 packages none), once into
# the cache; the run command fetches it only when --d3d dxvk asks for it. Everything else
# works without it, so a fetch that fails (it says why) only warns here; a DXVK prefix
# tries again when it is made, and fails then.
if [ -z "$only_run" ] && ! bash "$(dirname "${BASH_SOURCE[0]}")/fetch-dxvk.sh" >/dev/null; then
  echo "install-deps.sh: DXVK is not in the cache (see above): only the DXVK runs need it" >&2
fi
