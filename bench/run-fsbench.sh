#!/bin/sh
# Builds and runs the benchmark of reading file systems in place (start-up, label change,
# explore). Needs about 3 GiB free under $TMPDIR (or the folder given as the first argument)
# and root for the loop device that fills its NTFS; the images are deleted afterwards.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target velnar_fsbench
PATH=/usr/sbin:/sbin:$PATH exec "$build/bench/velnar_fsbench" "$@"
