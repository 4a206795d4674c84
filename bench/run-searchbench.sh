#!/bin/sh
# Builds and runs the lost-partition search benchmark. Needs about 5 GiB free under $TMPDIR (or
# the folder given as the first argument); the images are deleted afterwards.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target velnar_searchbench
PATH=/usr/sbin:/sbin:$PATH exec "$build/bench/velnar_searchbench" "$@"
