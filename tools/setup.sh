#!/usr/bin/env bash
# Installs what the build needs (Debian packages, only those missing), then configures and builds.
#   tools/setup.sh [BUILD_DIR] [CMAKE_ARGS...]
# QV_BUILD_TARGET names the target to build: by default `quorvalline` with the two plug-in forms it loads, all
# that a render needs (tools/test.sh builds everything). QV_WARNINGS_AS_ERRORS=ON fails the build on a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true

packages=(cmake g++ make binutils libgtest-dev libgmock-dev libbenchmark-dev ocl-icd-opencl-dev opencl-headers
          pocl-opencl-icd libstb-dev libboost-dev libtbb-dev libspng-dev libjpeg62-turbo-dev fonts-dejavu-core)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}" >&2
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! command -v nvcc >/dev/null && [ -x /usr/local/cuda/bin/nvcc ]; then export PATH=/usr/local/cuda/bin:$PATH; fi

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQV_WARNINGS_AS_ERRORS="${QV_WARNINGS_AS_ERRORS:-OFF}" "$@" \
  >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${QV_BUILD_TARGET:-quorvalline}"
