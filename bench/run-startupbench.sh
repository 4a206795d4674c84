#!/bin/sh
# Builds and runs the benchmark of the program's start-up to a painted main window on 16 disks of
# 128 mixed partitions: once with the images' pages dropped, once with them cached. Needs about
# 4 GiB of sparse space under $TMPDIR (or the folder given as the first argument).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target velnar_startupbench
export PATH=/usr/sbin:/sbin:$PATH
dir=${1:-${TMPDIR:-/tmp}}
"$build/bench/velnar_startupbench" "$dir" cold
"$build/bench/velnar_startupbench" "$dir" warm
rm -rf "$dir/velnar-startupbench"
