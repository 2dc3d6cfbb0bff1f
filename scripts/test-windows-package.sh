#!/usr/bin/env bash
# The package a user downloads, built by scripts/package-windows.sh and
# checked as that user meets it, unpacked: its files, guides and sizes
# (win/tests/check_package.py), the DLL's exports, imports and icons
# (win/tests/check_dll.py), wendax.exe --version run from it under Wine,
# the version resources of both binaries (win/tests/check_version_info.py),
# the DLL loaded and driven by the test host of the Windows build
# (win_dll_host_test.exe, run beside it), and no fault switch in either.
# Called by scripts/test-windows.sh after the Windows build; alone, it builds
# the test host in build/win32 (or WENDAX_WIN_BUILD) if that build is there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${WENDAX_WIN_BUILD:-build/win32}
host_test=$build/bin/win_dll_host_test.exe

zip=$(scripts/package-windows.sh)
# The version as the source gives it, read here on its own.
version=$(sed -n 's/^project(wendax VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [ "$(basename "$zip")" != "wendax-$version-win32.zip" ]; then
  echo "the package is $zip, not wendax-$version-win32.zip" >&2
  exit 1
fi
if [ ! -f "$host_test" ]; then
  [ -f "$build/CMakeCache.txt" ] || { echo "no $host_test: run scripts/test-windows.sh" >&2; exit 1; }
  cmake --build "$build" -j"$(nproc)" --target win_dll_host_test >&2
fi

# Debian's Python, which has python3-pefile.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
work=$build/package-check
rm -rf "$work"
mkdir -p "$work"
echo "checking $zip" >&2
"$python" win/tests/check_package.py "$zip" "$work"
# The stripped DLL keeps its exports, imports and icons.
"$python" win/tests/check_dll.py i686-w64-mingw32-objdump "$work/wendax.dll"

[ -n "${WENDAX_WINE_RUN:-}" ] || source scripts/wine-prefix.sh
# Run from the unpacked folder, as a user runs it from cmd.
said=$(cd "$work" && wine wendax.exe --version </dev/null | tr -d '\r')
if [ "$said" != "wendax $version" ]; then
  echo "wendax.exe --version from the package says \"$said\", not \"wendax $version\"" >&2
  exit 1
fi
echo "ok   wendax.exe --version from the package: $said" >&2
"$python" win/tests/check_version_info.py --emulator wine "$work/wendax.exe" \
  "$work/wendax.exe" "$work/wendax.dll"
cmake "-DSHIPPED=$work/wendax.dll|$work/wendax.exe" -DWITH_SWITCH= \
  -P tests/shipped/check_fault_switch.cmake

# The test host loads wendax.dll from its own folder: the packaged one.
mkdir -p "$work/host"
cp "$host_test" "$work/wendax.dll" "$work/host/"
(cd "$work/host" && wine win_dll_host_test.exe </dev/null)
echo "the package $zip passed its checks" >&2
