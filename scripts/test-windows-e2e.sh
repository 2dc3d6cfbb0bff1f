#!/usr/bin/env bash
# wendax.dll end to end under Wine, with the real common dialogs on a virtual
# X display: the wendax tool writes a sample profile and its exports of it,
# then the test host (e2e_host.exe) loads the library over that profile and
# uses the four actions, a helper thread of it answering each dialog.
# Called at the end of scripts/test-windows.sh, after the Windows build and
# with the Wine prefix set up; WENDAX_WIN_BUILD and WENDAX_NATIVE_BUILD name
# other build directories.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${WENDAX_WIN_BUILD:-build/win32}
native=${WENDAX_NATIVE_BUILD:-build/native}
work=$build/e2e
# The host's scramble key (16 bytes), for the tool, the test host and the library.
export WENDAX_SCRAMBLE_KEY=e2e-scramble-key

# The tool of the native build writes what the library must write too.
scripts/install-deps.sh native
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" >/dev/null
cmake --build "$native" --target wendax -j"$(nproc)" >/dev/null
tool=$native/tools/wendax
rm -rf "$work"
mkdir -p "$work/profile" "$work/expected" "$work/out"
"$tool" sample "$work/profile" >/dev/null
for what in settings contacts; do
  "$tool" export "$what" --profile "$work/profile" --owner jan \
    -o "$work/expected/$what.xml" >/dev/null 2>&1
done
"$tool" export contacts --profile "$work/profile" --owner jan \
  --select 3,5 -o "$work/expected/selected.xml" >/dev/null 2>&1

# A prefix of its own, set up once like the unit tests' one: its server and
# background processes are started under the virtual display, and ending them
# touches no other Wine run.
export WINEPREFIX="${WENDAX_E2E_PREFIX:-$root/build/wine-e2e}" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WENDAX_E2E_DIR="$root/$work"
if [ ! -f "$WINEPREFIX/.wendax-ready" ]; then
  echo "setting up the Wine prefix $WINEPREFIX" >&2
  rm -rf "$WINEPREFIX"
  (unset DISPLAY; wineboot -i >"$work/wineboot.log" 2>&1 && wineserver -w) ||
    { cat "$work/wineboot.log" >&2; exit 1; }
  touch "$WINEPREFIX/.wendax-ready"
fi
echo "end to end: wendax.dll with the real dialogs under Wine" >&2
status=0
timeout -k 30 900 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  wineboot >/dev/null 2>&1 </dev/null
  wine "$1" </dev/null
  rc=$?
  wineserver -k 2>/dev/null
  exit $rc' sh "$build/bin/e2e_host.exe" || status=$?
wineserver -k 2>/dev/null || true
if [ "$status" -ne 0 ]; then
  echo "end to end test failed (status $status); its files are in $work" >&2
fi
exit "$status"
