#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian, as root).
set -euo pipefail
need=()
# The web page: emscripten (with acorn for its optimizer), and a browser with a DevTools
# client for its tests. The packaging checks: the validators of the menu entry and the
# metainfo, the manual page reader, dpkg-shlibdeps (dpkg-dev) for the package's
# dependencies, and lintian.
for pkg in cmake g++ make pkg-config libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev xvfb xdotool xauth \
    emscripten node-acorn chromium python3-websocket \
    desktop-file-utils appstream man-db dpkg-dev lintian; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
