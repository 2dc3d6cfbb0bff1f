#!/usr/bin/env bash
# The Windows release as a user downloads it: builds wendax.dll and
# wendax.exe as they ship (Release, without the tests' fault switch) in
# build/package with MinGW-w64, strips them and writes
# dist/wendax-<version>-win32.zip with the two guides (CZYTAJ.txt in Polish,
# README.txt in English: UTF-8 with a byte order mark, so that Notepad reads
# them as such, and CR LF line ends), each ending with the licence texts of
# what is linked in. The version is the project's (project(VERSION) in
# CMakeLists.txt). Prints the package's path.
#
#   scripts/package-windows.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/package}
host=i686-w64-mingw32

scripts/install-deps.sh windows >&2
scripts/build-pcre-mingw.sh build/pcre-mingw >&2

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw32.cmake" \
  -DPCRE_ROOT="$root/build/pcre-mingw" -DCMAKE_BUILD_TYPE=Release -DWENDAX_TESTS=OFF \
  -DWENDAX_BENCH=OFF -DWENDAX_FUZZ=OFF -DWENDAX_FAULT_INJECTION=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target wendax_dll wendax >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
name=wendax-$version-win32
stage=$build/stage/$name
rm -rf "$build/stage"
mkdir -p "$stage" dist

$host-strip --strip-all -o "$stage/wendax.dll" "$build/bin/wendax.dll"
$host-strip --strip-all -o "$stage/wendax.exe" "$build/tools/wendax.exe"
# A guide: its text with the version filled in, then the licence texts; a
# byte order mark first and CR LF at every line end.
guide() {
  { printf '\xef\xbb\xbf'
    sed "s/@VERSION@/$version/g" "win/package/$1"
    cat win/package/LICENCES.txt
  } | sed 's/\r$//; s/$/\r/' > "$stage/$1"
}
guide CZYTAJ.txt
guide README.txt

zip=dist/$name.zip
rm -f "$zip"
python3 - "$zip" "$stage" <<'EOF'
import os
import sys
import zipfile

package, stage = sys.argv[1:]
with zipfile.ZipFile(package, 'w', zipfile.ZIP_DEFLATED) as z:
    for name in ('wendax.dll', 'wendax.exe', 'CZYTAJ.txt', 'README.txt'):
        z.write(os.path.join(stage, name), name)
EOF
echo "$root/$zip"
