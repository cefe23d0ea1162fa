#!/usr/bin/env bash
# Fails when the unit table of docs/units.md is not what the catalogue lists (qvesimunits list
# units --markdown); scripts/update-unit-docs writes it anew.
set -euo pipefail
program=$1
doc=$2
documented=$(sed -n '/^<!-- units: begin/,/^<!-- units: end/p' "$doc" | sed '1d;$d')
if [ "$documented" != "$("$program" list units --markdown)" ]; then
    echo "the unit table of $doc is out of step with the catalogue: run scripts/update-unit-docs" >&2
    diff <(echo "$documented") <("$program" list units --markdown) | head -20 >&2
    exit 1
fi
