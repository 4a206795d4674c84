#!/bin/sh
# Runs one test in a folder made for this run alone, so that two test runs of one build tree
# never meet: its working folder, TMPDIR and XDG folders are fresh, and with --here the test
# program runs from a link in that folder, so what it keeps beside itself (the program's
# settings file, the updater's ini) is this run's too.
#
# usage: run-in-own-folder.sh <base folder> [--here] [--with <file>]... -- <command> [arguments...]
#
# The folder is <base folder>/XXXXXX. It is removed when the test passes and kept, with its
# name on standard error, when it fails.

base=$1
shift
here=0
with=
while [ $# -gt 0 ]; do
    case $1 in
    --here) here=1 ;;
    --with) with="$with
$2"
        shift ;;
    --) shift; break ;;
    *) echo "run-in-own-folder: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
[ $# -gt 0 ] || { echo "run-in-own-folder: no command" >&2; exit 2; }

mkdir -p "$base" || exit 2
run=$(mktemp -d "$base/XXXXXX") || exit 2
mkdir "$run/tmp" "$run/xdg" "$run/xdg/data" "$run/xdg/config" "$run/xdg/cache" || exit 2
mkdir -m 700 "$run/xdg/runtime" || exit 2

# A hard link costs nothing and keeps the program's own path in the folder; a copy is the
# fallback where the build tree spans file systems. (A symbolic link would not do: the
# program finds its folder through the link's target.)
place() {
    ln "$1" "$run/" 2>/dev/null || cp -p "$1" "$run/"
}

command=$1
shift
old_ifs=$IFS
IFS='
'
for file in $with; do
    [ -n "$file" ] && { place "$file" || exit 2; }
done
IFS=$old_ifs
if [ $here = 1 ]; then
    place "$command" || exit 2
    command="$run/$(basename "$command")"
fi

export TMPDIR="$run/tmp"
export XDG_DATA_HOME="$run/xdg/data"
export XDG_CONFIG_HOME="$run/xdg/config"
export XDG_CACHE_HOME="$run/xdg/cache"
export XDG_RUNTIME_DIR="$run/xdg/runtime"
cd "$run" || exit 2

"$command" "$@"
status=$?

if [ $status = 0 ]; then
    # A test may leave something mounted below its folder; never follow into it.
    rm -rf --one-file-system "$run"
else
    echo "run-in-own-folder: the test's folder is kept: $run" >&2
fi
exit $status
