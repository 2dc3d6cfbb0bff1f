#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh native fuzz windows
for step in native fuzz windows; do
  if [ -x "scripts/test-$step.sh" ]; then
    echo "== $step" >&2
    "scripts/test-$step.sh"
  fi
done
