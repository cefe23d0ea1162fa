#!/usr/bin/env bash
# Fails when the library needs a shared library other than the given platform libraries and
# the C and C++ runtimes.
set -euo pipefail
library=$1
shift
allowed=" $* libstdc++.so.6 libm.so.6 libgcc_s.so.1 libc.so.6 "
status=0
while read -r needed; do
    case "$allowed" in
        *" $needed "*) ;;
        *) echo "unexpected dependency: $needed" >&2; status=1 ;;
    esac
done < <(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ $status -eq 0 ] && echo "dependencies of $library are as expected"
exit $status
