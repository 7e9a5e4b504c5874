#!/usr/bin/env bash
# Installs the Debian packages of the named groups that are missing (as root, or through
# sudo). Usage: tools/deps.sh GROUP...; --list prints the table, --packages GROUP... the
# packages of the groups without installing anything.
#
#   play     building the game and playing it: ./play.sh
#   test     the whole suite: ./test.sh (the program, its tests and benchmarks, the window
#            tests under Xvfb, the page built and run in a headless browser, the install)
#   web      building the web page and serving it: ./play.sh --web
#   package  the Debian package and its check: cpack -G DEB, lintian
#   fuzz     the fuzz targets: clang, and its libFuzzer runtime (fuzz/run.sh)
#   windows  the Windows build and its tests under wine: ./play.sh --windows
#   ci       everything .ci/run uses
set -euo pipefail

# One line per group: its name, then its packages; a name in the list that is a group
# stands for that group's packages.
read -r -d '' kGroups <<'EOF' || true
play    cmake g++ make pkg-config libsdl2-dev libpng-dev
test    play libgtest-dev libbenchmark-dev xvfb xdotool xauth web chromium python3-websocket desktop-file-utils appstream man-db
web     play python3 emscripten node-acorn brotli
package dpkg-dev lintian
fuzz    clang
windows cmake make g++ g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine unzip xvfb xdotool
ci      test package fuzz windows
EOF

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

group_line() { awk -v g="$1" '$1 == g' <<<"$kGroups"; }
group_names() { awk '{printf "%s%s", (NR > 1 ? ", " : ""), $1}' <<<"$kGroups"; }

# The packages of a group, its groups expanded.
packages_of() {
  local line word
  line="$(group_line "$1")"
  for word in ${line#* }; do
    if [ -n "$(group_line "$word")" ]; then packages_of "$word"; else echo "$word"; fi
  done
}

install_missing() {
  local need=() pkg
  for pkg in "$@"; do dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg"); done
  [ ${#need[@]} -gt 0 ] || return 0
  echo "Installing: ${need[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
}

# libFuzzer ships with clang's compiler runtime, packaged apart from clang under a name
# that changes with the release: look for it beside the clang that is installed, and
# install it only when it is not there.
fuzzer_runtime_found() {
  local dir
  dir="$(clang++ -print-resource-dir 2>/dev/null)" || return 1
  [ -n "$(find "$dir" -name 'libclang_rt.fuzzer*.a' -print -quit 2>/dev/null)" ]
}
install_fuzzer_runtime() {
  fuzzer_runtime_found && return 0
  local major pkg
  major="$(clang++ -dumpversion | cut -d. -f1)"
  $sudo apt-get update -qq
  for pkg in libclang-rt-dev "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
    if apt-cache show "$pkg" >/dev/null 2>&1; then
      install_missing "$pkg"
      fuzzer_runtime_found && return 0
    fi
  done
  echo "deps.sh: no libFuzzer runtime found for clang $major" >&2
  exit 1
}

if [ $# -eq 0 ]; then
  echo "usage: tools/deps.sh [--packages] GROUP... ($(group_names)) | --list" >&2
  exit 2
fi
if [ "$1" = "--list" ]; then
  echo "$kGroups"
  exit 0
fi
only_list=""
if [ "$1" = "--packages" ]; then
  only_list=1
  shift
fi
for group in "$@"; do
  if [ -z "$(group_line "$group")" ]; then
    echo "deps.sh: no group '$group' ($(group_names))" >&2
    exit 2
  fi
done
wanted=()
for group in "$@"; do
  while read -r pkg; do wanted+=("$pkg"); done < <(packages_of "$group")
done
if [ -n "$only_list" ]; then
  printf '%s\n' "${wanted[@]}" | sort -u
  exit 0
fi
install_missing $(printf '%s\n' "${wanted[@]}" | sort -u)
if printf '%s\n' "${wanted[@]}" | grep -qx clang; then install_fuzzer_runtime; fi
