#!/usr/bin/env bash
# Fails when the built library's ABI differs from the committed baseline in any way not
# explained in the suppression file. scripts/update-abi-baseline records an intended change.
set -euo pipefail
library=$1
baseline=$2
suppressions=$3
if ! command -v abidiff >/dev/null; then
    echo "abidiff not found: install the Debian package abigail-tools" >&2
    exit 1
fi
if abidiff --suppressions "$suppressions" "$baseline" "$library"; then
    echo "ABI of $library matches $baseline"
else
    echo "ABI of $library differs from $baseline (see above); if intended, run scripts/update-abi-baseline" >&2
    exit 1
fi
