#!/usr/bin/env bash
# Installs, on Debian 12, the packages that the build and the tests need and
# that are not there yet. Usage: scripts/install-deps.sh [native] [fuzz] [windows]
set -euo pipefail

want=()
windows=0
for part in "${@:-native}"; do
  case "$part" in
    native)  want+=(build-essential cmake gettext pkg-config libpcre3-dev googletest libbenchmark-dev libxml2-utils libxml2-dev perl hunspell hunspell-pl libcli11-dev nlohmann-json3-dev libpugixml-dev help2man bash-completion python3 python3-vobject khard) ;;
    fuzz)    want+=(cmake clang libclang-rt-14-dev) ;;
    windows) want+=(cmake gettext googletest python3 g++-mingw-w64-i686 binutils-mingw-w64-i686 dpkg-dev wine wine32 xvfb xauth libcli11-dev nlohmann-json3-dev python3-pefile); windows=1 ;;
    *) echo "install-deps: unknown part $part" >&2; exit 2 ;;
  esac
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive

# apt-get waits up to 10 minutes for another package manager (an unattended
# upgrade, a second install) to let go of its locks, instead of failing at once.
apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@"; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${want[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  for p in "${missing[@]}"; do
    case "$p" in
      wine32) $SUDO dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386 ;;
    esac
  done
  echo "Installing: ${missing[*]}" >&2
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ "$windows" -eq 1 ] || exit 0

# Wine's 32-bit loader is a 32-bit Linux program. Some kernels run none (their
# 32-bit emulation is switched off); there it runs under qemu's user-mode
# emulator, registered with binfmt_misc. qemu before 8.1 ignores
# MAP_FIXED_NOREPLACE, which turns Wine's address-space reservation into
# minutes per process, so a release with an older qemu takes the backports'.
i386_runs() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }
i386_runs && exit 0

qemu_candidate() { apt-cache policy "$@" qemu-user-static 2>/dev/null | sed -n 's/^ *Candidate: //p' | head -n 1; }
qemu_new_enough() { [ -n "$1" ] && [ "$1" != "(none)" ] && dpkg --compare-versions "$1" ge 1:8.1; }
qemu_bin() { command -v qemu-i386-static || command -v qemu-i386 || true; }

have=$(dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null || true)
if ! installed qemu-user-static || ! qemu_new_enough "$have"; then
  apt_get update -qq
  if qemu_new_enough "$(qemu_candidate)"; then
    apt_get install -y -qq --no-install-recommends qemu-user-static >/dev/null
  else
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    list=/etc/apt/sources.list.d/debian-backports.sources
    if [ -n "$codename" ] && [ ! -f "$list" ]; then
      printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $codename-backports" \
        "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" | $SUDO tee "$list" >/dev/null
      apt_get update -qq
    fi
    echo "Installing: qemu-user-static ($codename-backports)" >&2
    apt_get install -y -qq --no-install-recommends -t "$codename-backports" qemu-user-static >/dev/null
  fi
fi
qemu=$(qemu_bin)
[ -n "$qemu" ] || { echo "install-deps: no qemu-i386 after installing qemu-user-static" >&2; exit 1; }
qemu=$(realpath "$qemu")

misc=/proc/sys/fs/binfmt_misc
[ -f "$misc/register" ] || $SUDO mount -t binfmt_misc binfmt_misc "$misc"
entry=$misc/qemu-i386
if [ -f "$entry" ] && ! grep -qx "interpreter $qemu" "$entry"; then
  echo -1 | $SUDO tee "$entry" >/dev/null
fi
if [ ! -f "$entry" ]; then
  # 32-bit little-endian i386 ELF executables and shared objects; F: the
  # emulator is opened now, so that it serves in every mount namespace.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":qemu-i386:M::$magic:$mask:$qemu:F" | $SUDO tee "$misc/register" >/dev/null
fi
i386_runs || { echo "install-deps: 32-bit programs still do not run" >&2; exit 1; }
