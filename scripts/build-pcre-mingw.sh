#!/usr/bin/env bash
# Cross-compiles PCRE's classic 8-bit library for i686-w64-mingw32 from
# Debian's own pcre3 source package: static, no C++ wrapper, no 16/32-bit
# interfaces. Installs it to build/pcre-mingw (or $1) and does nothing when
# that prefix already holds the library.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "${1:-build/pcre-mingw}")
host=i686-w64-mingw32
if [ -f "$prefix/lib/libpcre.a" ] && [ -f "$prefix/include/pcre.h" ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# Source records for Debian's own archive: deb822 files get "deb-src" in their
# Types, one-line lists a deb-src twin of each Debian line.
have_sources() { apt-get source --print-uris -qq pcre3 >/dev/null 2>&1; }
if ! have_sources; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -qE '^URIs:.*debian' "$f" || continue
    grep -q backports "$f" && continue
    $SUDO sed -i -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb deb-src/' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    lines=$(grep -E '^deb[[:space:]].*debian' "$f" | sed -E 's/^deb([[:space:]])/deb-src\1/' || true)
    [ -n "$lines" ] || continue
    missing=$(printf '%s\n' "$lines" | grep -vxF -f "$f" || true)
    [ -z "$missing" ] || printf '%s\n' "$missing" | $SUDO tee -a "$f" >/dev/null
  done
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  have_sources || { echo "build-pcre-mingw: apt-get source finds no pcre3" >&2; exit 1; }
fi

work=$(realpath -m build/pcre-mingw-src)
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq pcre3 >/dev/null 2>&1)
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'pcre3-*' | head -n 1)
[ -n "$src" ] || { echo "build-pcre-mingw: pcre3 source did not unpack" >&2; exit 1; }

cd "$src"
# The Debian patches change configure.ac only in shared-library version
# numbers and carry their own Makefile.in changes, so the shipped generated
# files serve as they are: one common time stamp keeps make from asking for
# the autotools.
find . -type f -exec touch -d '2000-01-01 00:00:00' {} +
./configure --host=$host --prefix="$prefix" \
  CC=$host-gcc-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix CFLAGS="-O2" \
  --enable-static --disable-shared --enable-pcre8 --disable-pcre16 --disable-pcre32 \
  --disable-cpp --disable-jit --enable-utf --enable-unicode-properties \
  --disable-pcregrep-libz --disable-pcregrep-libbz2 --disable-pcretest-libreadline \
  >configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
make -j"$(nproc)" libpcre.la >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
install -D -m 644 .libs/libpcre.a "$prefix/lib/libpcre.a"
install -D -m 644 pcre.h "$prefix/include/pcre.h"
echo "PCRE for $host installed in $prefix" >&2
