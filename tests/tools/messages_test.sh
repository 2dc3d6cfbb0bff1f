#!/usr/bin/env bash
# Every message of the wendax tool that its sources mark for translation has
# its Polish translation in po/pl.po, with the same values ({1}, {2}, ...);
# both catalogs compile without a fault. Usage: messages_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/extract-messages.sh" "$scratch/wendax.pot"
# A marked message that po/pl.po lacks, or holds untranslated or fuzzy.
msgcmp "$source_dir/po/pl.po" "$scratch/wendax.pot"
for catalog in pl en; do
  msgfmt --check -o /dev/null "$source_dir/po/$catalog.po"
done
# The values a translation puts in are the message's own.
python3 - "$source_dir/po/pl.po" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
faults = 0
for block in text.split("\n\n"):
    fields, current = {}, None
    for line in block.splitlines():
        match = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d\])?) "(.*)"$', line)
        if match:
            current = match.group(1)
            fields[current] = match.group(2)
        elif line.startswith('"') and current:
            fields[current] += line[1:-1]
    if not fields.get("msgid"):
        continue
    wanted = set(re.findall(r"\{\d\}", fields.get("msgid_plural", fields["msgid"])))
    for name, value in fields.items():
        found = set(re.findall(r"\{\d\}", value))
        if name.startswith("msgstr") and found != wanted:
            print(f"po/pl.po: {fields['msgid']!r}: {name} puts in {sorted(found)}, the message {sorted(wanted)}")
            faults += 1
sys.exit(1 if faults else 0)
PY
