#!/usr/bin/env bash
# Installs, on Debian 12, the packages that the build and the tests need and
# that are not there yet. Usage: scripts/install-deps.sh [native] [fuzz] [windows]
set -euo pipefail

want=()
for part in "${@:-native}"; do
  case "$part" in
    native)  want+=(build-essential cmake pkg-config libpcre3-dev googletest libbenchmark-dev libxml2-utils) ;;
    fuzz)    want+=(clang libclang-rt-14-dev) ;;
    windows) want+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 dpkg-dev wine wine32 xvfb xauth) ;;
    *) echo "install-deps: unknown part $part" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
for p in "${missing[@]}"; do
  case "$p" in
    wine32) $SUDO dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
  esac
done
echo "Installing: ${missing[*]}" >&2
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
