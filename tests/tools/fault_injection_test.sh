#!/usr/bin/env bash
# What a failing disk or a dying process leaves: every file call of sample,
# export (to a file and to standard output), import (of a document, of
# standard input, of CSV and of vCard, and one asked on a terminal and
# answered there), restore, and of the commands that only
# read (show of standard input, show of a profile, the list of backups; what
# they print must be whole or they fail) is made to
# fail in turn (EIO, ENOSPC), to come back short, or to kill the process
# (WENDAX_FAULT, see src/platform/file_calls.h; WENDAX is the test copy of
# the tool, wendax-with-faults, which has the switch), one run per call. After
# each run:
#  - every table, backup and document is the old one or the new one, byte for
#    byte (a backup is always a whole copy of the table it was made of);
#  - no temporary file is left when the run survived its failure;
#  - the exit status is 0 only when the change was made, and then the change
#    is whole; a failure names the reason the system gave, in one line;
#  - a short transfer is carried on: the run does what it does without one;
#  - a read of the table after the answer that fails is never taken for
#    another program's save;
#  - a directory that sample makes is flushed into its parent (the calls
#    noted show the parent's fsync right after the mkdir).
# Usage: fault_injection_test.sh WENDAX [KINDS]
set -u
wendax=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
kinds=${2:-"eio enospc short kill"}
# A program without the switch would never be hit, and every run would pass.
if ! grep -q WENDAX_FAULT "$wendax"; then
  echo "$wendax has no fault switch (built without WENDAX_FAULT_INJECTION=ON): skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export WENDAX_SCRAMBLE_KEY=wendax-sample-16
# The tool speaks English here, whatever the locale of the machine.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C
failures=0
runs=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
  # WENDAX_FAULT_KEEP=DIR keeps the files of the first failed runs there.
  if [ -n "${WENDAX_FAULT_KEEP:-}" ] && [ "$failures" -le 5 ]; then
    cp -a s "$WENDAX_FAULT_KEEP/failed$failures" && cp s.err "$WENDAX_FAULT_KEEP/failed$failures/"
  fi
}

# ---- The files every scenario starts from, and what a run without a fault makes

"$wendax" sample base >/dev/null 2>&1 || { echo "cannot write the sample profile" >&2; exit 1; }
"$wendax" export contacts --profile base -o plain.xml >/dev/null 2>&1 || exit 1
sed 's/+48 512 908 331/+48 512 000 777/' plain.xml > changed.xml
# The same change in the contacts as an address book has them.
for format in csv vcard; do
  "$wendax" export contacts --profile base --format $format -o plain.$format >/dev/null 2>&1 || exit 1
  sed 's/+48 512 908 331/+48 512 000 777/' plain.$format > changed.$format
done
printf 'an earlier document\n' > earlier.xml
# A profile with a backup to restore: the changed contacts imported, and the
# backup of the table before them.
cp -a base restorable
"$wendax" import changed.xml --profile restorable --yes >/dev/null 2>&1 || exit 1
backup=$(cd restorable && ls cnt.dtb.*.bak)

# Each scenario: a name, how its start is made in directory s, and its command.
declare -A setup command input answer
setup[sample]=':'
command[sample]='sample s/p'
setup[export]='cp -a base s/p && cp earlier.xml s/doc.xml'
command[export]='export contacts --profile s/p -o s/doc.xml'
setup[export-stdout]='cp -a base s/p'
command[export-stdout]='export settings --profile s/p -o -'
setup[import]='cp -a base s/p'
command[import]='import changed.xml --profile s/p --yes'
setup[import-stdin]='cp -a base s/p'
command[import-stdin]='import - --profile s/p --yes'
input[import-stdin]=changed.xml
setup[restore]='cp -a restorable s/p'
command[restore]="restore --profile s/p $backup --yes"
setup[import-csv]='cp -a base s/p'
command[import-csv]='import changed.csv --profile s/p --yes'
# Asked on a terminal (script(1) gives it one) and answered yes there: the
# table is read again after the answer, and saved.
setup[import-asked]='cp -a base s/p'
command[import-asked]='import changed.xml --profile s/p'
answer[import-asked]=t
setup[import-vcard]='cp -a base s/p'
command[import-vcard]='import changed.vcard --profile s/p --yes --format vcard'
# Commands that only read: what they print must be whole, or they fail.
setup[show-stdin]=':'
command[show-stdin]='show -'
input[show-stdin]=base/cnt.dtb
setup[show-dir]='cp -a restorable s/p'
command[show-dir]='show s/p'
setup[restore-list]='cp -a restorable s/p'
command[restore-list]='restore --profile s/p'
# tests/tools/CMakeLists.txt runs them in parts, side by side: a new one goes
# into one of the parts there.
scenarios="sample export export-stdout import import-stdin import-asked import-csv import-vcard restore show-stdin show-dir restore-list"

# Runs the command of scenario $1, its input read from the file input[$1]
# (or from nothing), or, for a scenario with an answer, on a terminal of its
# own where the answer is typed; the output in s.out, the messages in s.err.
launch() {
  if [ -n "${answer[$1]:-}" ]; then
    printf '%s\n' "${answer[$1]}" |
      script -qefc "exec $(printf '%q ' "$wendax" ${command[$1]}) >s.out 2>s.err" /dev/null >/dev/null
  else
    "$wendax" ${command[$1]} <"${input[$1]:-/dev/null}" >s.out 2>s.err
  fi
}

# Runs scenario $1 in a fresh s/, with the fault $2 ("" for none); the status
# in $status. The call that was hit is noted in a fresh file, hit (the switch
# makes it and writes into no file that is there already).
run() {
  rm -rf s hit && mkdir s
  eval "${setup[$1]}"
  # In a subshell of its own, so that a killed run is not reported here.
  if [ -n "$2" ]; then
    (export WENDAX_FAULT=$2 WENDAX_FAULT_LOG=$work/hit; launch "$1") 2>/dev/null
  else
    launch "$1"
  fi
  status=$?
  runs=$((runs + 1))
}

# The files of s/ (tables, backups, documents), each as its name and a
# checksum: of a table's contents as show prints them (two equal saves may
# give the dynamic column another id), of a backup's bytes, of a document
# without its date line.
declare -A plainTable
state() {
  local f sum
  for f in s/p/cfg.dtb s/p/cnt.dtb; do
    [ -e "$f" ] || continue
    # A table with its old bytes needs no look at its contents.
    sum=$(md5sum < "$f" | cut -c1-32)
    if [ -n "${plainTable[$sum]:-}" ]; then
      printf '%s %s\n' "${f#s/}" "${plainTable[$sum]}"
      continue
    fi
    printf '%s %s\n' "${f#s/}" "$("$wendax" show "$f" 2>&1 | grep -av -e '^file:' -e 'dynamic-id' | md5sum | cut -c1-32)"
  done
  (cd s && md5sum p/*.bak 2>/dev/null | awk '{ print $2, $1 }')
  [ -e s/doc.xml ] && printf 'doc.xml %s\n' "$(grep -av '<date>' s/doc.xml | md5sum | cut -c1-32)"
  return 0
}

declare -A before after output oldTable
for scenario in $scenarios; do
  run "$scenario" ""
  [ "$status" -eq 0 ] || { echo "$scenario without a fault failed: $(cat s.err)" >&2; exit 1; }
  if [ -n "${answer[$scenario]:-}" ] && ! grep -q 'Import?' s.err; then
    echo "$scenario was not asked: $(cat s.err)" >&2
    exit 1
  fi
  after[$scenario]=$(state)
  output[$scenario]=$(grep -av '<date>' s.out | md5sum)
  rm -rf s && mkdir s && eval "${setup[$scenario]}"
  before[$scenario]=$(state)
  for f in s/p/cfg.dtb s/p/cnt.dtb; do
    [ -e "$f" ] || continue
    plainTable[$(md5sum < "$f" | cut -c1-32)]=$(grep -a "^${f#s/} " <<<"${before[$scenario]}" | cut -d' ' -f2)
  done
  oldTable[$scenario]=$( [ -e s/p/cnt.dtb ] && md5sum < s/p/cnt.dtb | cut -c1-32)
done

# ---- Every call of every scenario, with every kind of fault

check() {
  local scenario=$1 fault=$2 kind=${2#*:}
  local where="$scenario, call ${fault%%:*} $kind ($(cut -d' ' -f2 hit 2>/dev/null))"
  local now line name
  now=$(state)
  declare -A known=() wanted=()
  while read -r line; do [ -n "$line" ] && known[$line]=1; done <<<"${before[$scenario]}"
  while read -r line; do
    [ -n "$line" ] || continue
    known[$line]=1
    case "$line" in *.bak\ *) ;; *) wanted[$line]=1 ;; esac
  done <<<"${after[$scenario]}"
  # Every file old or new; a backup a whole copy of the table it was made of.
  local changed=yes
  declare -A present=()
  while read -r line; do
    [ -n "$line" ] || continue
    present[$line]=1
    name=${line%% *}
    case "$name" in
      *.bak)
        [ -n "${known[$line]:-}" ] || [ "${line#* }" = "${oldTable[$scenario]}" ] ||
          fail "$where: $name is not a whole copy of the table" ;;
      *) [ -n "${known[$line]:-}" ] || fail "$where: $name is neither the old nor the new one" ;;
    esac
  done <<<"$now"
  for line in "${!wanted[@]}"; do [ -n "${present[$line]:-}" ] || changed=no; done
  case "$scenario" in
    export-stdout | show-* | restore-list)
      [ "$(grep -av '<date>' s.out | md5sum)" = "${output[$scenario]}" ] || changed=no ;;
  esac
  if grep -aq 'another program saved it' s.err; then
    fail "$where: a failed read was taken for another program's save"
  fi
  # A killed run may leave its temporary file; one that survived, none.
  if [ "$kind" != kill ]; then
    local temporary
    temporary=$(find s -name '*.tmp' | head -3)
    [ -z "$temporary" ] || fail "$where: left $temporary"
  fi
  case "$kind" in
    kill)
      [ "$status" -eq 137 ] || fail "$where: the process was not killed (status $status)" ;;
    short)
      [ "$status" -eq 0 ] && [ "$changed" = yes ] ||
        fail "$where: a short transfer was not carried on (status $status): $(tail -1 s.err)" ;;
    *)
      if [ "$status" -eq 0 ]; then
        [ "$changed" = yes ] || fail "$where: exit status 0, but the change was not made"
      else
        local reason last
        [ "$kind" = eio ] && reason="Input/output error" || reason="No space left on device"
        last=$(tail -1 s.err)
        # After a question the answer ended its line on the terminal only.
        last=${last#*" [t/y = yes, N = no] "}
        case "$last" in
          "wendax: "*"$reason"*) ;;
          *) fail "$where: status $status, and the last line names no cause: $last" ;;
        esac
      fi ;;
  esac
}

# The calls of a run are the same in every run of a scenario: the first pass
# (every call) notes which call each number is, and the later kinds of fault
# go where they mean something: ENOSPC where something is written, a short
# transfer where bytes are read or written.
fits() {
  case "$1:$2" in
    enospc:write | enospc:flush | enospc:fsync | enospc:close | enospc:open | enospc:mkdir | enospc:rename | \
      enospc:setxattr | short:read | short:write | eio:* | kill:* | eacces:*) return 0 ;;
  esac
  return 1
}
for scenario in ${WENDAX_FAULT_SCENARIOS:-$scenarios}; do
  declare -A callName=()
  for kind in $kinds; do
    n=1 tried=0
    while :; do
      if [ -n "${callName[$n]:-}" ] && ! fits "$kind" "${callName[$n]}"; then
        n=$((n + 1))
        continue
      fi
      run "$scenario" "$n:$kind"
      if [ ! -e hit ]; then
        # The run made fewer calls: it must have done its work untouched.
        [ "$status" -eq 0 ] || fail "$scenario, $kind: a run past its last call failed: $(tail -1 s.err)"
        break
      fi
      [ -n "${callName[$n]:-}" ] || callName[$n]=$(cut -d' ' -f2 hit)
      check "$scenario" "$n:$kind"
      n=$((n + 1)) tried=$((tried + 1))
    done
    echo "$scenario, $kind: $tried of $((n - 1)) calls made to fail"
  done
  # The directory that sample makes is flushed into its parent before
  # anything is written in it: the parent opened and synced right after it
  # is made.
  if [ "$scenario" = sample ] && [ "${#callName[@]}" -gt 0 ]; then
    calls=" "
    for ((i = 1; i <= ${#callName[@]}; i++)); do calls+="${callName[$i]:-?} "; done
    case "$calls" in
      *" mkdir open fsync "*) ;;
      *) fail "sample: the directory it made is not flushed into its parent (calls:$calls)" ;;
    esac
  fi
done

echo "$runs runs"
if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "wendax fault injection test: all checks passed"
