#!/usr/bin/env bash
# Fails when the library's dynamic symbol table defines anything but the public interface
# listed in the expected file (demangled, one symbol a line, sorted).
set -euo pipefail
library=$1
expected=$2
actual=$(nm -D --defined-only --demangle "$library" | cut -d' ' -f3- | LC_ALL=C sort)
if ! diff -u <(LC_ALL=C sort "$expected") <(printf '%s\n' "$actual"); then
    echo "exported symbols of $library differ from $expected (- expected, + exported)" >&2
    exit 1
fi
echo "exported symbols match $expected"
