#!/usr/bin/env bash
# Collects the messages of the wendax tool marked for translation (Tr("..."),
# TrN("...", "...", n)) into a template: po/wendax.pot, or the file given.
# Merge it into the Polish catalog with
#   msgmerge --update po/pl.po po/wendax.pot
# and translate what is new; the tests refuse a marked message that po/pl.po
# does not translate.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-po/wendax.pot}
find tools -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext --from-code=UTF-8 --language=C++ -k -kTr -kTrMark -kTrN:1,2 --no-wrap --sort-by-file \
    --package-name=wendax --add-comments=TRANSLATORS: -o "$out" -f -
