#!/usr/bin/env bash
# The spelling of the texts, the native build (warnings on) and every native test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-spelling.sh
build=build/native
cmake -S . -B "$build" -DWENDAX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
