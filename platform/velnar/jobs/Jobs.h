// The atomic steps that several engine operations share: moving blocks of data, shredding,
// making, checking and identifying file systems, and probing for lost partitions.
//
// Every job works on a DiskImage and a byte range of it, reports progress through one
// callback and answers with 0 or a negative engine error code (EngineInterface.h). A job that
// is asked to stop finishes its current chunk, leaves what it touched consistent and returns
// VE_CANCELLED. No job writes outside the range it was given.
#ifndef VELNAR_JOBS_H
#define VELNAR_JOBS_H

#include "DiskImage.h"
#include "Journal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velnar {
namespace jobs {

// Data is moved in units of this many bytes.
constexpr uint64_t kCopyChunk = uint64_t(4) << 20;

// Called with the bytes done so far and the total; returning false asks the job to stop.
using Progress = std::function<bool(uint64_t done, uint64_t total)>;
// Receives one line of a tool's report (the file-system checker's output).
using LineSink = std::function<void(const std::string &line)>;

// Copies length bytes from src at srcOffset to dst at dstOffset. Holes of the source are not
// read: the destination gets holes there. Every range of the destination that will hold data is
// allocated first, so a full host file system is VE_ENOSPC before anything is written. The
// destination is flushed before the job returns.
//
// Ranges that do not overlap: a stop or an error leaves the source untouched and a part of the
// data at the destination. A move over itself on one image goes in steps that never overwrite a
// byte still to be moved, unless the journal (when given) holds it; before each step the journal
// durably records how far the move has come, so that resumeMove can repair it after a kill.
// A stop or a read or write error during such a move first moves the part done back (taking
// about as long as that part took) and only then returns, VE_CANCELLED or the error, with the
// source range holding exactly its old data. hiddenSector, when not 0, is the partition start a
// FAT or NTFS boot sector at the source tells of; a repair after a kill writes it back there.
int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, Journal *journal = nullptr, uint64_t hiddenSector = 0);

// Allocates on the host file system every range of dst that a copy of [srcOffset, +length) to
// dstOffset would write data to: 0, or VE_ENOSPC when it does not fit.
int reserveCopy(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length);

// Repairs the move a journal's record tells of: a move that was under way is put back, a repair
// that was under way is finished. backup is the record's copy of bytes its step overwrote.
int resumeMove(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup, Journal &journal);

// Overwrites the range passes times (3, 7 or 35); the last pass leaves zeros. Every pass is
// flushed to the disk before the next begins. A cancel stops after the current chunk.
int shred(DiskImage &image, uint64_t offset, uint64_t length, int passes, const Progress &progress);

// What was found at an offset.
struct FileSystemInfo {
    uint32_t systemId = 0;          // PartitionSystemId: 0x06, 0x0B, 0x07, 0x83, or 0 when none found
    std::string type;               // "vfat" / "ntfs" / "ext2" / "ext3" / "ext4" / ""
    std::u16string label;
    uint64_t sizeSectors = 0;       // the file system's own size, in sectors
    uint64_t freeSectors = 0;       // unused sectors inside it, where they can be read
    uint32_t sectorsPerCluster = 0; // FAT and NTFS; 0 otherwise
    uint64_t minimumBytes = 0;      // the smallest length a shrink can go down to
    bool minimumExact = true;       // false: minimumBytes is only a quick estimate (ext), which
                                    // minimumFileSystemLength() settles
    uint64_t maximumBytes = UINT64_MAX; // the largest a grow can reach (FAT: its tables' reach)
    bool refused = false;           // a volume is there but claims more than the range holds
    bool damaged = false;           // its metadata claims more than its own geometry allows:
                                    // listed, its free space unknown (0), not to be written to
};

// Identifies the file system that starts at offset within length bytes (libblkid), then reads
// its size, free space and shrink limit where it lies (libntfs-3g, libext2fs, the FAT tables),
// copying nothing. Returns 0 with info.systemId 0 when nothing is recognised, and also when a
// volume claims more than the range holds: such a one is not described and not written to.
// FAT12 reports the MBR id 0x01. A volume that fits its range but whose own metadata claims
// more than its geometry allows is described with damaged set: no free space, no shrink or
// grow. The libraries read through image.fd(), past DiskImage's virtual read.
//
// A label is changed in place through the same libraries. The jobs that run one of the
// system's tools (formatters, checkers, resizers) let it work on a temporary copy of the
// partition under $TMPDIR and write the result back only when the tool and its checker
// succeeded.
int probeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, FileSystemInfo &info);

// Makes a file system in the range: fsType is a FilesystemType bit (FST_FAT16, FST_FAT32,
// FST_NTFS), sectorsPerCluster a power of two, hiddenSectors the partition's first sector on the
// disk (written into the boot sector); 0 sectorsPerCluster lets the formatter choose. FST_Linux
// makes ext4. The result is probed before it is written: a request the volume cannot meet
// (FAT16 with too few clusters, FAT32 with too few) is VE_INVALID_CLUSTER_SIZE when a cluster
// size was given, else VE_INVALID_PARTITION_LENGTH, and nothing is written. A label the file
// system cannot hold (FAT: 11 ASCII characters without "*+,./:;<=>?[\]|) is VE_EINVAL.
// fsType 0 wipes every file-system signature instead.
int makeFileSystem(DiskImage &image, uint64_t offset, uint64_t length, uint32_t fsType,
                   uint32_t sectorsPerCluster, const std::u16string &label, uint64_t hiddenSectors);

// Runs the file system's own checker read-only; each output line goes to lines.
// Returns 0 clean, 1 errors found, or a negative code when no check could run
// (VE_INVALID_FILESYSTEM: nothing to check there; VE_ENOSYS: the checker is missing).
// Progress covers taking the copy the checker reads; a cancel then stops with VE_CANCELLED.
int checkFileSystem(DiskImage &image, uint64_t offset, uint64_t length, const LineSink &lines,
                    const Progress &progress);

// Writes a new volume label into the file system (FAT, ext2/3/4, NTFS where the tools can).
int setFileSystemLabel(DiskImage &image, uint64_t offset, uint64_t length, const std::u16string &label);

// Tells a FAT or NTFS boot sector that its partition now starts at hiddenSectors, in the FAT32
// backup boot sector and in the NTFS one too. NTFS keeps that copy in the sector after the
// volume as its count says, or, once a resizer rounded the volume down to whole clusters, in
// the last sector of the partition (length bytes from offset; 0 when not known): each place
// that holds a copy of this very volume's boot sector is patched. A range without such a boot
// sector (ext, unformatted) has nothing to patch: 0. Above 32 bits: VE_ERANGE.
int setHiddenSectors(DiskImage &image, uint64_t offset, uint64_t hiddenSectors, uint64_t length = 0);

// Shrinks or grows the file system to newLength bytes where the tools can. Returns
// VE_INVALID_PARTITION_LENGTH when it cannot be resized that far (nothing is changed then).
// ext and NTFS shrink to their minimum and grow freely; a damaged one is VE_VOLUME_NEEDS_CHECK.
// FAT is never shrunk and grows only as far as its allocation tables already reach (growing the
// tables would move every cluster). A range without a file system needs nothing: 0.
// Progress covers taking the copy; once the resizer runs the job is not cancellable.
//
// With a handover, the caller writes the result back itself (journalled, with its table): named
// learns the temporary file's path before the partition is copied into it, and writeBack gets the
// file, made durable and accepted by its checker, to write over [offset, offset+length). Their
// failures end the job with their code.
struct ResultHandover {
    std::function<int(const std::string &path)> named;
    std::function<int(const std::string &path, uint64_t offset, uint64_t length)> writeBack;
};
int resizeFileSystem(DiskImage &image, uint64_t offset, uint64_t oldLength, uint64_t newLength,
                     const Progress &progress, const ResultHandover *handover = nullptr);

// The smallest length in bytes the file system at offset can be shrunk to (its used space
// rounded up as the tools need it), or its current size when it cannot be shrunk. For ext this
// asks the resizer itself, on the partition where it lies.
uint64_t minimumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length);

// The largest length in bytes resizeFileSystem can grow the file system at offset to: for FAT
// how far its allocation tables reach (never less than its size); UINT64_MAX for ext and NTFS,
// which have no such limit, and where there is no file system.
uint64_t maximumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length);

// Converts FAT to NTFS without losing data, or refuses with a clear code and changes nothing.
// Only a FAT volume without files or folders is converted (an NTFS with its label is made in
// its place); one that holds any is refused with VE_ENOSYS, a non-FAT one with
// VE_INVALID_FILESYSTEM.
int convertToNtfs(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress);

enum class SearchMode { Quick, Complete };

struct FoundFileSystem {
    uint64_t startSector;           // on the disk
    FileSystemInfo info;
};

// Looks for file systems inside [startSector, startSector + lengthSectors): Quick probes the
// likely places (cylinder and 1 MiB boundaries, track starts, the sector after each find's end),
// Complete every sector. Each find goes to found as it is made. Only data is read: holes of a
// sparse image are skipped. A volume's inside (its backup boot sectors and superblocks) is not
// searched once the volume is found; copies of boot sectors found elsewhere are not reported.
// Progress is in bytes of the region; a cancel stops with VE_CANCELLED.
int searchRegion(DiskImage &image, uint64_t startSector, uint64_t lengthSectors, SearchMode mode,
                 uint32_t sectorsPerTrack, uint32_t tracksPerCylinder,
                 const std::function<void(const FoundFileSystem &)> &found, const Progress &progress);

} // namespace jobs
} // namespace velnar

#endif // VELNAR_JOBS_H
