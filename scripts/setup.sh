#!/usr/bin/env bash
# Installs what the build needs on a Debian machine, then configures and builds into build/.
#   TARVIK_WERROR=ON   compiler warnings are errors
#   TARVIK_GATES=1     also installs what .ci/run needs (clang-format, clang with libFuzzer,
#                      and lintian for the package)
#   JOBS=N             builds N at a time (default: every processor)
#   --install          installs and stops there
set -euo pipefail
cd "$(dirname "$0")/.."

# dpkg-dev and file: cpack -G DEB finds the package's dependencies with them.
packages=(build-essential cmake pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev console-setup-linux
          libusb-1.0-0-dev umockdev libumockdev-dev dpkg-dev file)
if [ "${TARVIK_GATES:-}" = 1 ]; then
  packages+=(clang-format clang libclang-rt-dev lintian)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
[ "${1:-}" = --install ] && exit 0

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVIK_WERROR="${TARVIK_WERROR:-OFF}" >/dev/null
cmake --build build -j"${JOBS:-$(nproc)}"
