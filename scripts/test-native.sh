#!/usr/bin/env bash
# The spelling of the texts, the native build (warnings on) and every native test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-spelling.sh
build=build/native
# The test programs and the test copy of the tool with the fault switch
# (src/platform/file_calls.h); the wendax program beside them without it, as
# it ships.
cmake -S . -B "$build" -DWENDAX_BENCH=ON -DWENDAX_FAULT_INJECTION=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# The table library's tests once more under the address and undefined
# behaviour sanitizers: every misuse of its interface that the tests make
# must stay within the memory the library owns.
asan=build/asan
cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DWENDAX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$asan" -j"$(nproc)" --target tables_test tables_allocation_test
ctest --test-dir "$asan" -R '^tables_' --output-on-failure -j"$(nproc)"
