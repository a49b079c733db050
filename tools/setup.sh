#!/usr/bin/env bash
# Installs what the build needs (when missing) and builds into build/: everything, or
# only the targets given (tools/run.sh builds the program and the simulated units alone).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja "${CONFIGURE_FLAGS[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
