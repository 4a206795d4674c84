#!/bin/sh
# Made the volume fuzzer's seeds in volume-corpus/ with Debian's own formatters: one input per
# file system, byte 0 the partition's length in MiB, then its first bytes up to the last one in
# use. The formatters put the time and random identifiers in, so the seeds are kept as made:
# run again only to replace them (sh make-volume-seeds.sh volume-corpus).
set -e
out=$1
PATH=$PATH:/usr/sbin:/sbin
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seed() { # name MiB
    python3 - "$work/$1" "$out/$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
end = len(data.rstrip(b'\0'))
open(sys.argv[2], 'wb').write(bytes([int(sys.argv[3])]) + data[:end])
PY
}
echo hello > "$work/hello.txt"
fat() { # name bits MiB
    truncate -s "$3M" "$work/$1" && mkfs.fat -F "$2" -s 1 -n SEED "$work/$1" >/dev/null
    MTOOLS_SKIP_CHECK=1 mcopy -i "$work/$1" "$work/hello.txt" ::a-long-file-name.txt
    MTOOLS_SKIP_CHECK=1 mmd -i "$work/$1" ::folder
    seed "$1" "$3"
}
fat fat12 12 1
fat fat16 16 4
fat fat32 32 34
truncate -s 2M "$work/ntfs" && mkntfs -F -Q -q -s 512 -p 0 -H 255 -S 63 -c 512 -L seed "$work/ntfs" >/dev/null 2>&1 && seed ntfs 2
truncate -s 1M "$work/ext2" && mkfs.ext2 -q -F -L seed "$work/ext2" && seed ext2 1
truncate -s 2M "$work/ext4" && mkfs.ext4 -q -F -L seed "$work/ext4" && seed ext4 2
