#!/usr/bin/env bash
# Builds the Debian package, installs it, checks what it put on the system
# with the tools that read each file, runs the installed program, removes the
# package and checks that nothing of it is left. Needs root (or sudo) and a
# machine where corvala is not installed otherwise. CI runs it (.ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if dpkg-query -W -f='${Status}' corvala 2>/dev/null | grep -q "ok installed"; then
  echo "corvala is installed already; remove it first (this check removes it at its end)" >&2
  exit 1
fi

scripts/package.sh >/dev/null
deb=$(ls -t build-package/corvala_*.deb | head -n 1)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: runs the command, quietly unless it fails.
check() {
  local what=$1 out
  shift
  if ! out=$("$@" 2>&1); then
    fail "$what"
    echo "$out" | sed 's/^/    /' >&2
  fi
}

field() { dpkg-deb --field "$deb" "$1"; }
check "the maintainer is a real address" \
  bash -c '[[ "$0" =~ ^[^\<]+\ \<[^@\>]+@[a-z0-9.-]+\.[a-z]+\>$ && "$0" != *localhost* ]]' \
  "$(field Maintainer)"
check "the package names its homepage" test -n "$(field Homepage)"

work=$(mktemp -d)
removed=no
cleanup() {
  [ $removed = no ] && DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq corvala >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$src/$deb" >/dev/null
dpkg -L corvala >"$work/files"

# The files as the desktop, a software centre, man and dpkg read them.
check "the desktop entry is valid" desktop-file-validate /usr/share/applications/corvala.desktop
check "the desktop entry opens setup files" \
  grep -qx 'Exec=corvala %f' /usr/share/applications/corvala.desktop
check "the desktop database offers the program for setup files" \
  grep -q '^application/x-corvala-setup=.*corvala.desktop' /usr/share/applications/mimeinfo.cache
check "the MIME database knows setup files" \
  grep -q ':application/x-corvala-setup:\*\.corvala$' /usr/share/mime/globs2
check "the MIME type has its entry" test -f /usr/share/mime/application/x-corvala-setup.xml
metainfo=/usr/share/metainfo/org.corvala.Corvala.metainfo.xml
check "the metainfo is valid" appstreamcli validate --no-net "$metainfo"
check "the metainfo's licence is GPL-3.0-or-later" \
  grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"
shot=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
check "the metainfo's screenshot is the README's picture" \
  bash -c '[[ "$0" == https://*/docs/main-window.png && -f docs/main-window.png ]] &&
           grep -q "(docs/main-window.png)" README.md' "$shot"
check "the manual page is compressed" gzip -t /usr/share/man/man1/corvala.1.gz
check "man finds the page" bash -c '[ "$(man -w corvala)" = /usr/share/man/man1/corvala.1.gz ]'
check "the manual page reads without warnings" \
  bash -c '[ -z "$(MANWIDTH=80 man --warnings -E UTF-8 corvala 2>&1 >/dev/null)" ]'
check "the copyright file is machine-readable, GPL-3+" /usr/bin/python3 -c '
import sys
from debian.copyright import Copyright
c = Copyright(open("/usr/share/doc/corvala/copyright"), strict=True)
assert [p.license.synopsis for p in c.all_files_paragraphs()] == ["GPL-3+"], "licence"
assert c.header.upstream_name == "Corvala"'
for size in 16 32 48 64 128 256; do
  check "the ${size}x${size} icon is a PNG of that size" \
    bash -c 'file -b "$0" | grep -q "^PNG image data, $1 x $1,"' \
    "/usr/share/icons/hicolor/${size}x${size}/apps/corvala.png" "$size"
done
check "the scalable icon renders" \
  rsvg-convert -w 256 -h 256 -o "$work/icon.png" /usr/share/icons/hicolor/scalable/apps/corvala.svg

# The installed program: the command line without a display, then a start as
# root (the window offscreen) ended as at logout; its own folder stays as
# installed, and the user's options go to the user's folder.
check "--version names the version" \
  bash -c '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY corvala --version)" = "corvala $0" ]' \
  "$(field Version)"
check "an unknown option ends with status 2" \
  bash -c 'env -u DISPLAY -u WAYLAND_DISPLAY corvala --bogus 2>/dev/null; [ $? = 2 ]'
ls -A /usr/lib/corvala >"$work/program-before"
check "the installed program starts and ends" \
  env HOME="$work/home" XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen \
  timeout --preserve-status -s TERM 5 corvala
ls -A /usr/lib/corvala >"$work/program-after"
check "the program's folder is left as installed" diff "$work/program-before" "$work/program-after"

# Removed: every file of the package is gone, its own folders too, and dpkg
# keeps nothing of it.
DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -qq corvala >/dev/null
removed=yes
while read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ]; then fail "left after removal: $path"; fi
done <"$work/files"
for dir in /usr/lib/corvala /usr/share/doc/corvala; do
  [ -e "$dir" ] && fail "left after removal: $dir"
done
check "dpkg keeps nothing of the package" \
  bash -c '! dpkg-query -W -f="\${db:Status-Abbrev}" corvala 2>/dev/null | grep -q "^[a-z]c"'
check "the MIME database forgot setup files" \
  bash -c '! grep -q x-corvala-setup /usr/share/mime/globs2'

if [ $failures -gt 0 ]; then
  echo "package check: $failures failed" >&2
  exit 1
fi
echo "package check: $deb installed, checked and removed"
