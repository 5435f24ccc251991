#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
# Does nothing when everything is already there.
#   bash scripts/install-deps.sh            (as root: installs what is missing)
#   bash scripts/install-deps.sh --check    (anyone: names what is missing, exits 1 if anything is)
set -euo pipefail

packages=(
  cmake g++ make python3 locales
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev valgrind
  g++-mingw-w64-i686 clang lld clang-format
  wine wine32:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386 libgl1:i386
  mesa-vulkan-drivers:i386
  xvfb xauth xdotool imagemagick icoutils x11-apps x11-utils
  python3-pefile python3-matplotlib
)

missing=()
for package in "${packages[@]}"; do
  # Removed packages keep a status ("deinstall ok config-files"): only installed ones count.
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
    missing+=("$package")
done

# The Polish caption reads right only under the Windows-1250 code page, which Wine
# takes from a Czech or Polish locale.
has_locale() { locale -a 2>/dev/null | grep -qi '^cs_CZ\.utf8$'; }

if [ "${1:-}" = --check ] || [ "$(id -u)" != 0 ]; then
  has_locale || missing+=("the cs_CZ.UTF-8 locale")
  [ ${#missing[@]} -gt 0 ] || exit 0
  echo "Not installed: ${missing[*]}." >&2
  echo "Root must run this once (sudo may not be there; \`su -\` then): bash $(realpath "${BASH_SOURCE[0]}")" >&2
  echo "then run your command again." >&2
  exit 1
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
# the cache. Everything else works without it, so a fetch that fails (it says why) only
# warns here; a DXVK prefix tries again when it is made, and fails then.
if ! bash "$(dirname "${BASH_SOURCE[0]}")/fetch-dxvk.sh" >/dev/null; then
  echo "install-deps.sh: DXVK is not in the cache (see above): only the DXVK runs need it" >&2
fi
