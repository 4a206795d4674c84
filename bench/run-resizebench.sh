#!/bin/sh
# Builds and runs the resize benchmark: the engine's grow and shrink of 4 GiB ext4 and NTFS
# volumes beside resize2fs and ntfsresize in place. Needs about 8 GiB free under $TMPDIR (or the
# folder given as the first argument) and root for the mounts and loop devices that fill the
# volumes; the images are deleted afterwards.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target velnar_resizebench velnar-range
PATH=/usr/sbin:/sbin:$PATH exec "$build/bench/velnar_resizebench" "$@"
