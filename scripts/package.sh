#!/usr/bin/env bash
# Builds the program without tests (optimised, as the usual build; CPack
# strips the debug information) and makes the Debian package.
#   scripts/package.sh              the .deb in build-package/
#   scripts/package.sh --install    also installs it with dpkg (as root),
#                                   pulling in missing dependencies with apt-get
#   scripts/package.sh --prefix DIR instead installs with cmake --install into DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package
scripts/install-deps.sh
# The compiler cache shares its work with the usual build/ when it is there.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALA_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"

case "${1:-}" in
  --prefix)
    cmake --install "$dir" --prefix "${2:?--prefix needs a folder}"
    exit 0
    ;;
esac

(cd "$dir" && cpack -G DEB)
deb=$(ls -t "$dir"/corvala_*.deb | head -n 1)
echo "Package: $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

if [ "${1:-}" = "--install" ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if ! $sudo dpkg -i "$deb"; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -f
  fi
fi
