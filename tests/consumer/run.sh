#!/usr/bin/env bash
# Installs the built project into a temporary prefix, then builds and runs the consumer program
# against it twice: as a CMake project through find_package, and with pkg-config; and, given a
# Python interpreter, imports the installed Python package.
set -euo pipefail
build_dir=$1
python=${2:-}
source_dir=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null

echo "== find_package"
cmake -S "$source_dir" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer"
[ ! -x "$work/cmake-build/consumer-catalog" ] || "$work/cmake-build/consumer-catalog"
[ ! -x "$work/prefix/bin/qvesimunits" ] ||
    "$work/prefix/bin/qvesimunits" coefficient stress in-lbf-s-degF mm-t-s-degC

echo "== pkg-config"
# As the README says: the folder of the .pc files, wherever the prefix put them.
export PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name QVESimUnitsUtils.pc)")
libdir=$(pkg-config --variable=libdir QVESimUnitsUtils)
# shellcheck disable=SC2046
${CXX:-c++} -std=c++17 "$source_dir/main.cpp" -o "$work/consumer-pc" \
    $(pkg-config --cflags --libs QVESimUnitsUtils) -Wl,-rpath,"$libdir"
"$work/consumer-pc"
if pkg-config --exists QVESimUnitsCatalog; then
    # shellcheck disable=SC2046
    ${CXX:-c++} -std=c++17 "$source_dir/catalog.cpp" -o "$work/consumer-catalog-pc" \
        $(pkg-config --cflags --libs QVESimUnitsCatalog) -Wl,-rpath,"$libdir"
    "$work/consumer-catalog-pc"
elif [ -x "$work/cmake-build/consumer-catalog" ]; then
    echo "the catalogue is installed without its .pc file" >&2
    exit 1
fi

package=$(find "$work/prefix" -path '*/qvesimunits/__init__.py')
if [ -n "$python" ] && [ -n "$package" ]; then
    echo "== Python"
    PYTHONPATH=$(dirname "$(dirname "$package")") "$python" -c \
        'import qvesimunits; v = qvesimunits.value(1, "in", "mm"); print("python package", "ok" if v == 25.4 else "FAILED", v); exit(v != 25.4)'
fi
