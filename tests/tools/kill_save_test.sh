#!/usr/bin/env bash
# Crash safety of the wendax program: imports and exports killed (SIGKILL) at
# random moments leave every table old or new and whole, every backup whole,
# and an earlier document untouched or replaced by a complete one; two imports
# started together into one profile both land, one after the other.
# Usage: kill_save_test.sh WENDAX [ROUNDS]
set -u
wendax=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
rounds=${2:-12}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# A table as show prints it, without the lines that differ between two equal
# saves: the file's name and the id the table gives its dynamic column.
content() { "$wendax" show "$1" 2>/dev/null | grep -av -e '^file:' -e 'dynamic-id'; }
# Sleeps a random share of $1 milliseconds.
random_pause() { sleep "$(awk -v ms="$1" -v r="$RANDOM" 'BEGIN { printf "%.4f", ms * r / 32768 / 1000 }')"; }
# The document with its rows repeated $2 times as new contacts: user ids and
# display names of their own, made from the tag $1.
# Usage: grow TAG COPIES DOCUMENT
grow() {
  awk -v tag="$1" -v copies="$2" '
    /<rows count=/ { print; inRows = 1; next }
    inRows && /<\/rows>/ {
      for (c = 1; c <= copies; ++c) for (i = 1; i <= n; ++i) {
        line = rows[i]
        if (line ~ /<row id=/) ++k
        if (line ~ /name="UID">/) sub(/>[^<]*</, ">" tag k "<", line)
        if (line ~ /name="Display">/) sub(/>[^<]*</, ">" tag " " k "<", line)
        print line
      }
      print; inRows = 0; next
    }
    inRows { rows[++n] = $0; next }
    { print }' "$3"
}

# A profile with a large contacts table (a note of 1 MB), so that the backup
# copy and the save take a good part of a run; and two documents: one that
# keeps the large note and renames a contact, one that brings the note back
# to its few words.
"$wendax" sample base >/dev/null 2>&1 || { echo "cannot write the sample profile" >&2; exit 1; }
"$wendax" export contacts --profile base -o plain.xml >/dev/null 2>&1 || exit 1
awk 'BEGIN { pad = "Notatka "; while (length(pad) < 1000000) pad = pad pad }
     !done && /name="Info">/ { sub(/>[^<]*</, ">" pad "<"); done = 1 } { print }' plain.xml > fat.xml
"$wendax" import fat.xml --profile base --yes >/dev/null 2>&1 || { echo "cannot make the large table" >&2; exit 1; }
rm -f base/*.bak
sed 's/>Zbyszek W/>Zbigniew W/' fat.xml > renamed.xml
old=base/cnt.dtb
documents=(renamed.xml plain.xml)

# What an import that is not killed makes of each document, and how long it takes.
longest=0
for i in 0 1; do
  rm -rf reference && cp -r base reference
  start=$(now_ms)
  "$wendax" import "${documents[$i]}" --profile reference --yes >/dev/null 2>&1 || { echo "reference import failed" >&2; exit 1; }
  took=$(($(now_ms) - start))
  [ "$took" -gt "$longest" ] && longest=$took
  content reference/cnt.dtb > "new$i.txt"
done
content "$old" > old.txt

# Imports killed at random moments.
kept=0 replaced=0
for round in $(seq 1 "$rounds"); do
  i=$((round % 2))
  rm -rf p && cp -r base p
  "$wendax" import "${documents[$i]}" --profile p --yes >/dev/null 2>&1 &
  pid=$!
  random_pause $((longest * 11 / 10))
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if cmp -s p/cnt.dtb "$old"; then
    kept=$((kept + 1))
  elif content p/cnt.dtb | cmp -s - "new$i.txt"; then
    replaced=$((replaced + 1))
  else
    fail "import round $round: cnt.dtb is neither the old nor the new table"
  fi
  cmp -s p/cfg.dtb base/cfg.dtb || fail "import round $round: cfg.dtb changed"
  for backup in p/*.bak; do
    [ -e "$backup" ] || continue
    cmp -s "$backup" "$old" || fail "import round $round: $backup is not a whole copy of the old table"
  done
done
echo "killed imports: $kept left the old table, $replaced the new one"
# A profile that a killed run left behind takes the next import.
"$wendax" import renamed.xml --profile p --yes >/dev/null 2>&1 || fail "import after the killed ones"

# Exports killed at random moments, over an earlier document.
"$wendax" export contacts --profile base -o whole.xml >/dev/null 2>&1 || exit 1
grep -av '<date>' whole.xml > whole.txt
start=$(now_ms)
"$wendax" export contacts --profile base -o timed.xml >/dev/null 2>&1
took=$(($(now_ms) - start))
kept=0 replaced=0
for round in $(seq 1 "$rounds"); do
  printf 'an earlier document\n' > out.xml
  "$wendax" export contacts --profile base -o out.xml >/dev/null 2>&1 &
  pid=$!
  random_pause $((took * 11 / 10))
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ "$(cat out.xml)" = "an earlier document" ]; then
    kept=$((kept + 1))
  elif grep -av '<date>' out.xml | cmp -s - whole.txt; then
    replaced=$((replaced + 1))
  else
    fail "export round $round: out.xml is neither the earlier nor a whole document"
  fi
done
echo "killed exports: $kept left the earlier document, $replaced the new one"

# Two imports started together: the second waits for the first, and the
# contacts of both are in the table.
grow Anna 2 plain.xml > anna.xml
grow Bartek 2 plain.xml > bartek.xml
for round in 1 2 3; do
  rm -rf both && "$wendax" sample both >/dev/null 2>&1
  "$wendax" import anna.xml --profile both --yes >anna.out 2>&1 &
  first=$!
  "$wendax" import bartek.xml --profile both --yes >bartek.out 2>&1 &
  second=$!
  wait "$first" || fail "together round $round: the first import failed: $(tail -1 anna.out)"
  wait "$second" || fail "together round $round: the second import failed: $(tail -1 bartek.out)"
  shown=$("$wendax" show both/cnt.dtb 2>/dev/null)
  for tag in Anna Bartek; do
    count=$(grep -ac "Display = \"$tag " <<<"$shown")
    [ "$count" -eq 60 ] || fail "together round $round: $count of the 60 contacts of $tag are in the table"
  done
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "wendax kill test: all checks passed"
