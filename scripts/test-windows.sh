#!/usr/bin/env bash
# The 32-bit Windows target: builds PCRE for it once, builds build/win32
# (wendax.dll and wendax.exe as they ship; the test programs and
# wendax-with-faults.exe with the fault switch) with MinGW-w64 and runs every
# test under Wine through CTest. Wine's prefix lives in build/wine and is set
# up once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/win32

scripts/install-deps.sh windows
scripts/build-pcre-mingw.sh build/pcre-mingw

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
  -DPCRE_ROOT="$root/build/pcre-mingw" -DWENDAX_BENCH=OFF -DWENDAX_FUZZ=OFF -DWENDAX_FAULT_INJECTION=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

export WINEPREFIX="$root/build/wine" WINEARCH=win32 WINEDEBUG=-all
# No Mono or Gecko: the prompts to install them would wait for a user.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
# A prefix counts as set up once wineboot and every process it started have
# finished; one left half-made by an interrupted run is made anew.
if [ ! -f "$WINEPREFIX/.wendax-ready" ]; then
  echo "setting up the Wine prefix $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  wineboot -i >"$root/build/wineboot.log" 2>&1 || { cat "$root/build/wineboot.log" >&2; exit 1; }
  wineserver -w
  touch "$WINEPREFIX/.wendax-ready"
fi
# One server for the whole run, with Wine's background processes (services,
# devices, desktop) started here: started by the first test program instead,
# they would keep its output pipe open and CTest would wait for them.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot >/dev/null 2>&1 </dev/null
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The library end to end, with the real dialogs (its own prefix and display).
scripts/test-windows-e2e.sh
