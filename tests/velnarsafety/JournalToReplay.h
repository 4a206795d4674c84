// An ext volume as a crash leaves it, made for the tests of the engine and of its safety: its
// journal holds a committed transaction not yet written to its places (made with debugfs's
// journal commands), so the volume is what the journal's replay makes of it.
#ifndef VELNAR_TEST_JOURNALTOREPLAY_H
#define VELNAR_TEST_JOURNALTOREPLAY_H

#include <string>

// A shell command that writes the file from (a path on this machine) into the ext volume in the
// file fs as to (a path in the volume) through its journal alone: every block the write changes
// goes into one transaction, none to its place. Only the journal's replay, then, makes the file
// and the counts, bitmaps and superblock that go with it. Fails unless the volume is left with
// a journal to recover.
inline std::string leaveJournalToReplay(const std::string &fs, const std::string &from, const std::string &to)
{
    // The write is made on a copy; the blocks the copy differs in, in the copy's bytes, become
    // the transaction. Blocks in a row go as one range, which keeps debugfs's line short.
    return "set -e; p='" + fs + "'; b=$(dumpe2fs -h \"$p\" 2>/dev/null | sed -n 's/^Block size: *//p'); "
           "cp --sparse=always \"$p\" \"$p.after\"; "
           "debugfs -w -R \"write " + from + " " + to + "\" \"$p.after\" >/dev/null 2>&1; "
           "blocks=$(cmp -l \"$p\" \"$p.after\" | awk -v b=\"$b\" 'BEGIN { last = -1 } "
           "{ n = int(($1 - 1) / b); if (n != last) print n; last = n }'); "
           "[ -n \"$blocks\" ]; "
           "for n in $blocks; do dd if=\"$p.after\" bs=\"$b\" skip=\"$n\" count=1 status=none; done > \"$p.blocks\"; "
           "list=$(echo $blocks | awk '{ s = $1; e = $1; for (i = 2; i <= NF; ++i) { if ($i == e + 1) { e = $i; continue } "
           "out = out (out ? \",\" : \"\") (s == e ? s : s \"-\" e); s = e = $i } "
           "print out (out ? \",\" : \"\") (s == e ? s : s \"-\" e) }'); "
           "printf 'jo\\njw -b %s %s\\njc\\n' \"$list\" \"$p.blocks\" > \"$p.cmds\"; "
           "debugfs -w -f \"$p.cmds\" \"$p\" >/dev/null 2>&1; "
           "rm -f \"$p.after\" \"$p.blocks\" \"$p.cmds\"; "
           "dumpe2fs -h \"$p\" 2>/dev/null | grep -q needs_recovery";
}

#endif // VELNAR_TEST_JOURNALTOREPLAY_H
