#!/usr/bin/env bash
# Starts the program on a virtual X display and saves a PNG of its main
# window (default: docs/main-window.png): the client area with its menu bar;
# the frame around it belongs to the desktop's window manager.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}

need=()
for p in xvfb x11-utils imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
[ -x build/src/corvala ] || scripts/build.sh

display=:97
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() { [ -n "$app" ] && kill "$app" 2>/dev/null; kill "$xvfb" 2>/dev/null; true; }
trap cleanup EXIT

export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
build/src/corvala >/dev/null 2>&1 &
app=$!

window=""
for _ in $(seq 100); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Corvala/ && !found {print $1; found=1}')
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }
sleep 1
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "saved $out ($(identify -format '%wx%h' "$out"))"
