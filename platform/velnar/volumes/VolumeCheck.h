// Whether a volume that no partition points at any more is whole where it stands, judged by the
// structures its own tools rely on and read in place (nothing is copied). A lost-partition search
// offers only volumes that pass, so that a stale copy left behind by a move, or the remains of a
// volume partly overwritten since, is never recovered as if it were the user's volume:
//
//   NTFS  the first records of $MFT and of $MFTMirr are readable, well formed, agree with each
//         other and with the boot sector, and the boot sector's copy follows the volume;
//   FAT   every copy of the allocation table agrees (where the volume mirrors them), and the root
//         folder is readable, its chain sound and its entries well formed;
//   ext   the superblock and every group descriptor pass the library's checks (checksums where
//         the volume keeps them), each backup superblock belongs to this volume and group, and
//         the root folder's inode is readable.
//
// A volume whose own first sector (FAT32, NTFS) or superblock (ext) is no longer there, or fails
// these checks, is judged from its copy: the FAT32 boot sector's copy at sector 6, the NTFS one in
// the volume's last sector (or in its middle, where old systems kept it), the backup superblocks
// (group 1's, or each one the volume's own superblock places while it is still there, then each
// one the usual geometry of every block size places, for a superblock whose geometry is what is
// damaged). Faults
// that leave the volume whole (a dirty mark, a copy out of step) do not fail it: they are named
// in needsCheck, and its checker will report them.
#ifndef VELNAR_VOLUMECHECK_H
#define VELNAR_VOLUMECHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {
namespace volumes {

class VolumeCheck {
public:
    struct Verdict {
        bool consistent = false;
        // What a partition holding the volume must span: NTFS up to and with its boot sector's
        // copy, the others their own size.
        uint64_t lengthBytes = 0;
        // The volume's serial number or UUID with its kind ("ntfs:…", "fat:…", "ext:…"): two
        // finds with one identity are one volume at two places. Empty when it carries none.
        std::string identity;
        // Why the volume is not whole, in a few words; empty when it is.
        std::string fault;
        // What its checker will find in a volume that is whole, in a few words ("; " between
        // them); empty when nothing was seen.
        std::string needsCheck;
        // Bytes at an offset from the volume's start.
        struct Repair {
            uint64_t offset = 0;
            std::vector<uint8_t> bytes;
        };
        // Set when the volume was judged from a copy: what puts the copy back over the damaged
        // primary (the boot sector first, and a FAT32's FSInfo sector and the one after it where
        // lost; ext: the superblock first, and the group descriptor blocks lost or damaged with
        // it, each where the volume's features place it), so that the volume mounts and passes
        // its checker again.
        std::vector<Repair> repairs;
    };

    // Judges the volume that starts at offset of the open file fd, within length bytes. copyAt,
    // when not 0, is where (in bytes from offset) a copy of its boot sector or superblock was
    // seen; 0 looks at the places where copies usually lie.
    static Verdict check(int fd, uint64_t offset, uint64_t length, uint64_t copyAt = 0);
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_VOLUMECHECK_H
