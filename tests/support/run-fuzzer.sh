#!/bin/sh
# Runs a libFuzzer target over a checked-in corpus so that every run does the same: a fixed seed,
# a fixed number of runs, the corpus's inputs named one by one in byte order (libFuzzer keeps a
# folder's listing order among inputs of one size, and that order differs between file systems)
# and address randomisation off (what the mutator learns from comparisons, and some of the code's
# own paths, follow the addresses of stack and code). What the run finds goes to a folder made for
# it ("found", in the working folder), never into the corpus. Where randomisation cannot be turned
# off, the corpus is only run through once.
#
# usage: run-fuzzer.sh <fuzzer> <corpus folder> <runs> [libFuzzer options...]
export LC_ALL=C
fuzzer=$1
corpus=$2
runs=$3
shift 3
seeds=
for input in "$corpus"/*; do
    [ -f "$input" ] && seeds="$seeds${seeds:+,}$input"
done
[ -n "$seeds" ] || { echo "run-fuzzer: no inputs in $corpus" >&2; exit 2; }
if setarch -R true 2>/dev/null; then
    mkdir -p found || exit 2
    exec setarch -R "$fuzzer" -seed=1 -runs="$runs" -reload=0 -seed_inputs="$seeds" "$@" found
fi
echo "run-fuzzer: address randomisation cannot be turned off here: only the corpus is run" >&2
exec "$fuzzer" "$@" "$corpus"/*
