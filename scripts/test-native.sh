#!/usr/bin/env bash
# Native build (warnings on) and every native test.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/native
cmake -S . -B "$build" -DWENDAX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
