#!/usr/bin/env bash
# Installs what the build needs (when missing) and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing "${BUILD_PACKAGES[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
