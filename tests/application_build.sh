#!/usr/bin/env bash
# Builds the library as the README says to build it against the application's own libraries:
# here the stand-in's, with the platform headers copied out of the source tree as an
# application's would lie. Everything that needs the stand-in must be left out, and the library
# must build and link.
set -euo pipefail
source_dir=$1
standin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include"
cp "$source_dir"/platform/*.h "$work/include/"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    -DQVESIMUNITS_PLATFORM_INCLUDE_DIRS="$work/include" \
    -DQVESIMUNITS_PLATFORM_LIBRARIES="$standin" >"$work/configure.log"
for part in TOOLS EXAMPLES TESTS BENCHMARKS; do
    grep -q "QVESIMUNITS_$part is off: it needs the stand-in data model" "$work/configure.log" ||
        { echo "QVESIMUNITS_$part was not left out" >&2; exit 1; }
done
cmake --build "$work/build" >/dev/null
[ -e "$work/build/libQVESimUnitsUtils.so.1" ] || { echo "no library built" >&2; exit 1; }
echo "the library builds against the application's libraries, and nothing else is built"
