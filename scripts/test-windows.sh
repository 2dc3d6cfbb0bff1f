#!/usr/bin/env bash
# The 32-bit Windows target: builds PCRE for it once, builds build/win32
# (wendax.dll and wendax.exe as they ship; the test programs and
# wendax-with-faults.exe with the fault switch) with MinGW-w64 and runs every
# test under Wine through CTest, then builds and checks the package a user
# downloads (scripts/test-windows-package.sh). Wine's prefix lives in
# build/wine and is set up once (scripts/wine-prefix.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/win32

scripts/install-deps.sh windows
scripts/build-pcre-mingw.sh build/pcre-mingw

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
  -DPCRE_ROOT="$root/build/pcre-mingw" -DWENDAX_BENCH=OFF -DWENDAX_FUZZ=OFF -DWENDAX_FAULT_INJECTION=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

source scripts/wine-prefix.sh
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The package a user downloads, built and checked (with this build's test host).
WENDAX_WIN_BUILD=$build scripts/test-windows-package.sh
# The library end to end, with the real dialogs (its own prefix and display).
scripts/test-windows-e2e.sh
