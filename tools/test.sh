#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
export QT_QPA_PLATFORM=offscreen
# Most tests spend their time waiting on the simulated line's pace, not on the processor (the
# whole suite keeps two processors a third busy at eight at once): four times as many as there are
# processors run at once, sixteen at the most (memory).
jobs=$(( $(nproc) * 4 ))
if (( jobs > 16 )); then jobs=16; fi
ctest --test-dir build --output-on-failure -j"$jobs"
