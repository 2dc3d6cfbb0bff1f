#!/bin/sh
# The wendax program itself: exit statuses, UTF-8 on the terminal side and a
# whole sample -> export -> import run. Usage: wendax_program_test.sh WENDAX
set -u
wendax=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
check() {  # check DESCRIPTION EXPECTED-STATUS COMMAND...
  what=$1 expected=$2
  shift 2
  "$@" >out.txt 2>err.txt </dev/null
  status=$?
  if [ "$status" -ne "$expected" ]; then
    echo "FAIL: $what: status $status, expected $expected" >&2
    cat out.txt err.txt >&2
    failures=$((failures + 1))
  fi
}
contains() {  # contains DESCRIPTION FILE TEXT
  if ! grep -qF -- "$3" "$2"; then
    echo "FAIL: $1: $2 lacks \"$3\"" >&2
    cat "$2" >&2
    failures=$((failures + 1))
  fi
}

check "usage error" 2 "$wendax"
contains "usage error" err.txt "wendax: no command given"
check "unknown option" 2 "$wendax" export contacts --profile x --bogus
check "help" 0 "$wendax" --help
contains "help" out.txt "wendax import FILE --profile DIR"

check "sample" 0 "$wendax" sample profile
check "show" 0 "$wendax" show profile/cnt.dtb
contains "show in UTF-8" out.txt "Zbyszek Wójcik"
check "export contacts" 0 "$wendax" export contacts --profile profile
check "export settings" 0 "$wendax" export settings --profile profile --without-secrets
[ -s quelvin_profile_kontakty.xml ] || { echo "FAIL: no contacts document" >&2; failures=$((failures + 1)); }
if command -v xmllint >/dev/null 2>&1; then
  check "xmllint" 0 xmllint --noout quelvin_profile_kontakty.xml quelvin_profile_ustawienia.xml
fi
cp -r profile copy
check "import without terminal or --yes" 1 "$wendax" import quelvin_profile_kontakty.xml --profile copy
contains "answered no" err.txt "so the answer is no"
check "dry run" 0 "$wendax" import quelvin_profile_kontakty.xml --profile copy --dry-run
contains "dry run" out.txt "contacts: 0 updated, 30 unchanged, 0 added"
check "import" 0 "$wendax" import quelvin_profile_ustawienia.xml --profile copy --yes
contains "import" out.txt "settings: 0 values change"
cmp -s profile/cnt.dtb copy/cnt.dtb || { echo "FAIL: the copy changed" >&2; failures=$((failures + 1)); }

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "wendax program: all checks passed"
