#!/usr/bin/env bash
# Shows the wendax tool at work on the bundled sample profile: installs what
# is missing, builds the tool as it ships in build/release (a Release build,
# without the tests' fault switch), writes the sample profile,
# exports its contacts and settings, and makes a real change: a copy of the
# contacts document gets a new phone number and a new contact, and is
# imported into a copy of the profile after a dry run. Everything it makes is
# in out/, made afresh each run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh native
build=build/release
echo "== building the wendax tool in $build (the first build takes a few minutes)" >&2
# The build's share done, as CMake counts it: redrawn on one line on a
# terminal, a line per tenth otherwise. The compiler's messages go to stderr
# as they are.
build_progress() {
  local line percent shown=-10
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+)%\] ]] || continue
    percent=${BASH_REMATCH[1]}
    if [ -t 2 ]; then
      printf '\r   built %3d%%' "$percent" >&2
    elif ((percent / 10 > shown / 10)); then
      printf '   built %3d%%\n' "$percent" >&2
    fi
    shown=$percent
  done
  if [ -t 2 ] && ((shown >= 0)); then printf '\r\033[K' >&2; fi
}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DWENDAX_FAULT_INJECTION=OFF >/dev/null
# One target, so that one count runs from 0 to 100%: the manual page and the
# completion script are made by the tool, which is built first as theirs.
cmake --build "$build" -j"$(nproc)" --target wendax_extras | build_progress
root=$PWD
wendax="$root/$build/tools/wendax"

# The sample profile's own scramble key, unless one is given.
export WENDAX_SCRAMBLE_KEY="${WENDAX_SCRAMBLE_KEY:-wendax-sample-16}"

out="$root/out"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

step() { printf '\n== %s\n' "$*"; }

step "wendax sample sample-profile"
"$wendax" sample sample-profile

step "wendax show sample-profile"
"$wendax" show sample-profile

step "wendax export contacts --profile sample-profile"
"$wendax" export contacts --profile sample-profile

step "wendax export settings --profile sample-profile"
"$wendax" export settings --profile sample-profile

step "wendax export contacts --profile sample-profile --select 2,5,9 -o selected-contacts.xml"
"$wendax" export contacts --profile sample-profile --select 2,5,9 -o selected-contacts.xml

step "cp -r sample-profile imported-profile"
cp -r sample-profile imported-profile

# The document is Windows-1250 with CR LF line ends: the new contact is
# written in UTF-8 here and converted, and goes in before the end of the rows.
step "edit a copy of the contacts document: a new phone number for Gosia Kowalczyk, a new contact"
sed 's|<cell name="Cellphone">+48 512 908 331</cell>|<cell name="Cellphone">+48 512 000 777</cell>|' \
  quelvin_sample-profile_kontakty.xml > changed-contacts.xml
{
  printf '\t\t<row>\r\n'
  printf '\t\t\t<cell name="%s">%s</cell>\r\n' Net 1 UID 1400777 Name 'Jędrzej' Surname 'Łęcki' \
    Nick 'Jędrek' Cellphone '604 111 222' Display 'Jędrzej Łęcki' Group 'Znajomi' City 'Łódź'
  printf '\t\t</row>\r\n'
} | iconv -f UTF-8 -t WINDOWS-1250 > new-contact.xml
rows_end=$(grep -n $'^\t</rows>' changed-contacts.xml | cut -d: -f1)
{ head -n $((rows_end - 1)) changed-contacts.xml; cat new-contact.xml; tail -n +"$rows_end" changed-contacts.xml; } \
  > changed-contacts.xml.new
mv changed-contacts.xml.new changed-contacts.xml
rm new-contact.xml
diff <(iconv -f WINDOWS-1250 -t UTF-8 quelvin_sample-profile_kontakty.xml) \
     <(iconv -f WINDOWS-1250 -t UTF-8 changed-contacts.xml) || true

step "wendax import changed-contacts.xml --profile imported-profile --dry-run"
"$wendax" import changed-contacts.xml --profile imported-profile --dry-run

step "wendax import changed-contacts.xml --profile imported-profile --yes"
"$wendax" import changed-contacts.xml --profile imported-profile --yes

step "wendax show imported-profile/cnt.dtb --rows 3,32 --columns Display,Cellphone,City"
"$wendax" show imported-profile/cnt.dtb --rows 3,32 --columns Display,Cellphone,City

step "wendax restore --profile imported-profile"
"$wendax" restore --profile imported-profile

step "where everything is"
cat <<EOT
  the tool:                  $wendax
  its manual page:           $root/$build/tools/wendax.1  (man -l ...)
  its bash completion:       $root/$build/tools/completions/wendax  (source ...)
  the sample profile:        $out/sample-profile (cfg.dtb, cnt.dtb)
  its contacts document:     $out/quelvin_sample-profile_kontakty.xml
  its settings document:     $out/quelvin_sample-profile_ustawienia.xml
  three selected contacts:   $out/selected-contacts.xml
  the changed document:      $out/changed-contacts.xml
  the profile imported into: $out/imported-profile (with the backup of cnt.dtb)

Look inside a table file with:  $wendax show $out/sample-profile/cnt.dtb --limit 3
EOT
