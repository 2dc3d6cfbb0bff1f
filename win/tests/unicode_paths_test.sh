#!/usr/bin/env bash
# wendax.exe under Wine on paths named in Polish, Czech, Russian and
# Japanese: every command (sample, export, show, import, restore) on a
# profile folder, a document, an -o target and the backups under such names,
# and the files checked from Linux, where Wine keeps Windows' names in UTF-8:
# each must be there under exactly the name it was given, and the document
# must name its source whole.
#
# Usage: unicode_paths_test.sh WENDAX_EXE [EMULATOR]
set -euo pipefail
tool=$(realpath "$1")
emulator=${2:-wine}
# Wine reads the command line and the file names of Linux in UTF-8.
export LC_ALL=C.UTF-8
export WENDAX_SCRAMBLE_KEY=unicode-paths-16
work=$(mktemp -d "${TMPDIR:-/tmp}/wendax-unicode.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the tool; its output in $work/out, its errors in $work/err.
run() {
  "$emulator" "$tool" "$@" >"$work/out" 2>"$work/err" </dev/null
}

# The names of a directory as Linux lists them, one a line, sorted.
names() { (cd "$1" && LC_ALL=C ls -1A | LC_ALL=C sort); }

expect_names() {
  local dir=$1 expected=$2 found
  found=$(names "$dir" 2>/dev/null || true)
  [ "$found" = "$expected" ] || fail "in $dir: expected [$expected], found [$found]"
}

# The folder, and how the <file> of a document names the profile's table:
# in Windows-1250 where the code page has the letters (read back with
# iconv), each letter it lacks as "?".
cases=(
  "Łukasz|Łukasz\\profil|Łukasz/profil/cnt.dtb"
  "Příliš žluťoučký|Příliš žluťoučký\\profil|Příliš žluťoučký/profil/cnt.dtb"
  "Иван|Иван\\profil|????/profil/cnt.dtb"
  "日本語|日本語\\profil|???/profil/cnt.dtb"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r folder profile named <<<"$entry"
  echo "== $folder" >&2
  mkdir -p "$folder"
  win_profile="$profile"
  linux_profile="${profile//\\//}"

  # sample: the profile folder is made under its name.
  run sample "$win_profile" || fail "$folder: sample: $(cat "$work/err")"
  expect_names "$linux_profile" "$(printf 'cfg.dtb\ncnt.dtb\nwendax.lock')"

  # export: the document, named in the same letters, written where -o says;
  # once as a relative path, once as the full path of drive Z:.
  doc="$folder/kontakty $folder.xml"
  run export contacts --profile "$win_profile" -o "${doc//\//\\}" ||
    fail "$folder: export: $(cat "$work/err")"
  [ -s "$doc" ] || fail "$folder: export wrote no $doc"
  file_line=$(iconv -f WINDOWS-1250 -t UTF-8 "$doc" | grep '<file>' | tr -d '\t\r' || true)
  # The tool is given backslashes; Windows keeps them in the path.
  expected_line="<file>${named//\//\\}</file>"
  [ "$file_line" = "$expected_line" ] || fail "$folder: <file> is [$file_line], not [$expected_line]"
  full="Z:$(pwd | tr / '\\')\\$folder\\pełna ścieżka $folder.xml"
  run export settings --profile "$win_profile" -o "$full" || fail "$folder: export to $full: $(cat "$work/err")"
  expect_names "$folder" "$(printf '%s\n' "kontakty $folder.xml" "pełna ścieżka $folder.xml" profil | LC_ALL=C sort)"

  # show: the table and the document read back by their names.
  run show "$linux_profile/cnt.dtb" || fail "$folder: show of the table: $(cat "$work/err")"
  grep -q 'Gosia' "$work/out" || fail "$folder: show of the table printed no Gosia"

  # import: a changed document; the table file it changes is backed up
  # beside it, under a name that starts with the table's.
  changed="$folder/zmiana $folder.xml"
  LC_ALL=C sed 's|<cell name="Nick">Gosia</cell>|<cell name="Nick">Gosiek</cell>|' "$doc" >"$changed"
  run import "${changed//\//\\}" --profile "$win_profile" --yes || fail "$folder: import: $(cat "$work/err")"
  run show "$linux_profile/cnt.dtb"
  grep -q 'Gosiek' "$work/out" || fail "$folder: the import changed nothing"
  backups=$(names "$linux_profile" | grep -E '^cnt\.dtb\.[0-9]{8}-[0-9]{6}\.bak$' || true)
  [ "$(printf '%s' "$backups" | grep -c .)" = 1 ] || fail "$folder: backups after the import: [$backups]"

  # restore: listed, then put back; the table it replaces is backed up too.
  run restore --profile "$win_profile" || fail "$folder: restore list: $(cat "$work/err")"
  grep -qF "$backups" "$work/out" || fail "$folder: the list does not name $backups: $(cat "$work/out")"
  run restore "$backups" --profile "$win_profile" --yes || fail "$folder: restore: $(cat "$work/err")"
  run show "$linux_profile/cnt.dtb"
  grep -q 'Gosia' "$work/out" && ! grep -q 'Gosiek' "$work/out" || fail "$folder: the restore put nothing back"
  after=$(names "$linux_profile" | grep -cE '^cnt\.dtb\.[0-9]{8}-[0-9]{6}(-[0-9]+)?\.bak$' || true)
  [ "$after" = 2 ] || fail "$folder: backups after the restore: $after, not 2"
  # Nothing else was made anywhere: no name the ANSI code page mangled.
  expect_names "$folder" "$(printf '%s\n' "kontakty $folder.xml" "pełna ścieżka $folder.xml" profil "zmiana $folder.xml" | LC_ALL=C sort)"
done
expect_names . "$(printf '%s\n' Łukasz "Příliš žluťoučký" Иван 日本語 err out | LC_ALL=C sort)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "every command kept every name" >&2
