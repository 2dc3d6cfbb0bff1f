#!/usr/bin/env bash
# Shows the wendax tool at work on the bundled sample profile: installs what
# is missing, builds the tool in build/native, writes the sample profile,
# exports its contacts and settings, and imports the contacts document into a
# copy of the profile. Everything it makes is in out/, made afresh each run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh native
build=build/native
echo "== building the wendax tool in $build" >&2
cmake -S . -B "$build" -DWENDAX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target wendax >/dev/null
wendax="$PWD/$build/tools/wendax"

# The sample profile's own scramble key, unless one is given.
export WENDAX_SCRAMBLE_KEY="${WENDAX_SCRAMBLE_KEY:-wendax-sample-16}"

out="$PWD/out"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

step() { printf '\n== %s\n' "$*"; }

step "wendax sample sample-profile"
"$wendax" sample sample-profile

step "wendax export contacts --profile sample-profile"
"$wendax" export contacts --profile sample-profile

step "wendax export settings --profile sample-profile"
"$wendax" export settings --profile sample-profile

step "wendax export contacts --profile sample-profile --select 2,5,9 -o selected-contacts.xml"
"$wendax" export contacts --profile sample-profile --select 2,5,9 -o selected-contacts.xml

step "cp -r sample-profile imported-profile"
cp -r sample-profile imported-profile

step "wendax import quelvin_sample-profile_kontakty.xml --profile imported-profile --dry-run"
"$wendax" import quelvin_sample-profile_kontakty.xml --profile imported-profile --dry-run

step "wendax import quelvin_sample-profile_kontakty.xml --profile imported-profile --yes"
"$wendax" import quelvin_sample-profile_kontakty.xml --profile imported-profile --yes

step "where everything is"
cat <<EOT
  the tool:                 $wendax
  the sample profile:       $out/sample-profile (cfg.dtb, cnt.dtb)
  its contacts document:    $out/quelvin_sample-profile_kontakty.xml
  its settings document:    $out/quelvin_sample-profile_ustawienia.xml
  three selected contacts:  $out/selected-contacts.xml
  the profile imported into: $out/imported-profile

Look inside a table file with:  $wendax show $out/sample-profile/cnt.dtb
EOT
