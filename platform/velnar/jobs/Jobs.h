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
// about as long as that part took; a shift from a quarter MiB up to a chunk first finishes the
// section of lanes under way, up to about a GiB) and only then returns, VE_CANCELLED or the error, with the
// source range holding exactly its old data. hiddenSector, when not 0, is the partition start a
// FAT or NTFS boot sector at the source tells of; a repair after a kill writes it back there.
int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, Journal *journal = nullptr, uint64_t hiddenSector = 0);

// copyBlocks of ranges apart, which also sums every byte it copies as it reads it: sums gets
// MoveSums of [0, length), in chunks of MoveSums::chunkFor(length), masked as MoveSums::add
// does. VE_EINVAL for ranges that overlap.
int copySummed(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, std::vector<JournalSum> &sums, bool masked);

// copyBlocks of [0, length) of a file the engine has just written, its pages still in memory,
// over [offset, offset+length) of image (a result written back): each piece is sent on to the
// disk as soon as it is copied rather than all at the closing flush, so that copying and the
// disk's writing overlap. VE_EINVAL for ranges that overlap.
int writeBackFile(DiskImage &file, DiskImage &image, uint64_t offset, uint64_t length);

// Allocates on the host file system every range of dst that a copy of [srcOffset, +length) to
// dstOffset would write data to: 0, or VE_ENOSPC when it does not fit.
int reserveCopy(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length);

// Repairs the move a journal's record tells of: a move that was under way is put back, a repair
// that was under way is finished. backup is the record's copy of bytes its step overwrote (or of
// its section's far blocks: the section is finished first). Then the table sectors the record
// kept go back, and a FAT or NTFS boot sector (and each copy of it the partition's length holds,
// the record's partLength) is told its old start again.
int resumeMove(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup, Journal &journal);

// Why a move's record names a section of lanes this engine would not write ("" when it names
// a sound one, or none): a repair acts on no other.
std::string laneFault(const JournalRecord &record, uint64_t backupBytes);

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
    uint64_t maximumBytes = UINT64_MAX; // the largest a grow can reach (FAT: its tables' reach)
    int resizeRefusal = 0;          // the code a length past those two is refused with, where the
                                    // volume's state rather than its room sets them: VE_ENOSYS
                                    // (never resized), VE_VOLUME_NEEDS_CHECK (its checker first)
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
// A label is changed in place through the same libraries. The formatters work on a temporary
// copy of the partition under $TMPDIR, written back only when the tool succeeded; the resizers
// work in place (resizeFileSystem).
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

// Runs the file system's own checker read-only; each output line goes to lines, naming the
// volume as partition (the name the user knows it by) where the tool names what it was given.
// Returns 0 clean, 1 errors found, or a negative code when no check could run
// (VE_INVALID_FILESYSTEM: nothing to check there; VE_ENOSYS: the checker is missing).
// Progress covers taking the copy the checker reads; a cancel then stops with VE_CANCELLED.
int checkFileSystem(DiskImage &image, uint64_t offset, uint64_t length, const LineSink &lines,
                    const Progress &progress, const std::string &partition = "the partition");

// Repairs the volume with its own tool (fsck.fat -a, ntfsfix -d, e2fsck -fy) on a copy, then,
// once its checker run read-only accepts the copy, writes back the sectors the tool changed;
// until then nothing on the image changes. Each line the tool writes goes to lines, naming the
// volume as checkFileSystem's do. 0 when the volume is sound afterwards, VE_VOLUME_NEEDS_CHECK
// when the tool left faults (nothing written), or the code of what failed.
int repairFileSystem(DiskImage &image, uint64_t offset, uint64_t length, const LineSink &lines,
                     const Progress &progress, const std::string &partition = "the partition");

// Whether the ext volume at offset has transactions a crash left in its journal. The checker run
// read-only reads past them, so its clean answer does not speak for the volume as it will be
// mounted; repairFileSystem replays them.
bool journalToRecover(DiskImage &image, uint64_t offset, uint64_t length);

// New bytes for a range of an image: whole sectors, at a byte offset of the image.
struct Patch {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
};
// Takes a change worked out in memory to the disk: 0 or the code of the failure.
using PatchWriter = std::function<int(const std::vector<Patch> &patches)>;

// Writes a new volume label into the file system (FAT, ext2/3/4, NTFS where the tools can).
// The change is made in memory first (every sector written is captured, not written); the
// sectors that change then go to the disk through writer, which journals them, or straight when
// there is none.
int setFileSystemLabel(DiskImage &image, uint64_t offset, uint64_t length, const std::u16string &label,
                       const PatchWriter &writer = PatchWriter());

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
// Where an ext volume's state rules a resize out, probeFileSystem's resizeRefusal is the answer:
// a bigalloc one is never resized (VE_ENOSYS), one with orphans to free neither
// (VE_VOLUME_NEEDS_CHECK), one with a journal to recover not shrunk (the same). That journal is
// replayed before a grow, under the same undo log as the resize; a replay that leaves the volume
// unfit for the resizer is VE_VOLUME_NEEDS_CHECK, put back as any failure is.
// FAT is never shrunk and grows only as far as its allocation tables already reach (growing the
// tables would move every cluster). A range without a file system needs nothing: 0.
// Progress is reported, but once the resizer runs the job is not cancellable.
//
// ext and NTFS are resized in place, by their own tools, which see only
// [offset, offset+max(oldLength, newLength)) (RangeTool); the old bytes of every block they
// change go first to an undo log beside the image (UndoLog), so the job costs what the resizer
// changes, not the volume's size. A write that fails is VE_WRITE_DISK, or VE_ENOSPC for a full
// host, whether the job's or the tool's.
//
// With journal, the caller journals the resize: the undo log is made beside the image under its
// name (Journal::undoLogFor; VE_EEXIST when something lies there), its header and name durable,
// then journal learns the range the resizer may write and the id the log's header carries, and
// must record them (CommitContext::journalResize); its failure ends the job with its code, the
// log removed and nothing written. A job that then fails leaves the log to the journal's
// repair, which puts the old bytes back; one that succeeds leaves it for the caller's table
// commit to drop (undoPath learns it; empty when no resizer ran). Without journal, the log is
// made in the temporary folder, a failure is put back at once and the log is removed.
using ResizeJournal = std::function<int(uint64_t at, uint64_t length, uint64_t id)>;
int resizeFileSystem(DiskImage &image, uint64_t offset, uint64_t oldLength, uint64_t newLength,
                     const Progress &progress, const ResizeJournal &journal = ResizeJournal(),
                     std::string *undoPath = nullptr);

// resizeFileSystem's FAT grow, with the sectors that change worked out first and taken to the
// disk through writer (which journals them as one change, and may write the partition's new
// entry before them), or straight when there is none. VE_INVALID_PARTITION_LENGTH, with nothing
// written and writer not called, when the tables do not reach newLength; 0 with writer not
// called when the volume has that length already.
int growFatFileSystem(DiskImage &image, uint64_t offset, uint64_t newLength, const PatchWriter &writer);

// The smallest length in bytes the file system at offset can be shrunk to (its used space
// rounded up as the tools need it), or its current size when it cannot be shrunk; read from the
// volume where it lies, with no tool run.
uint64_t minimumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length);

// The largest length in bytes resizeFileSystem can grow the file system at offset to: for FAT
// how far its allocation tables reach (never less than its size); for a bigalloc ext volume,
// which is never resized, its size; UINT64_MAX for other ext and NTFS volumes, which have no
// such limit, and where there is no file system.
uint64_t maximumFileSystemLength(DiskImage &image, uint64_t offset, uint64_t length);

// Whether the FAT volume at offset can become NTFS in its length, judged from its tables and
// folders (no file's data is read) and, last, from its checker: 0, or the refusal's code
// (ConvertPlan's, or VE_VOLUME_NEEDS_CHECK when the checker finds fault).
// ntfsBytes, when given, learns what the new volume will use.
int checkConvertible(DiskImage &image, uint64_t offset, uint64_t length, uint64_t *ntfsBytes = nullptr);

// The caller writes the result back itself (journalled, with its table): the file is made at
// path (beside the image under its name, Journal::writeBackFor), and writeBack is called once
// it is durable and accepted by its checker, to write it over [offset, offset+length), with the
// sums of every byte of that range as the image holds it (was) and of the file (is), one a
// chunk of MoveSums::chunkFor(length), taken as the job read them. Its failure ends the job
// with its code.
struct ResultHandover {
    std::string path;
    std::function<int(uint64_t offset, uint64_t length, const std::vector<JournalSum> &was,
                      const std::vector<JournalSum> &is)>
        writeBack;
};

// Turns the FAT volume at offset into an NTFS filling length bytes, keeping every folder and
// file with its long and 8.3 names, data, times, attributes, and the volume's label. The new
// volume is built in a temporary file and written over the range only once its checker accepts
// it and, read back, it holds every folder and file with its size and data; until then nothing
// on the image changes. A write into the temporary file that fails (VE_WRITE_DISK, VE_ENOSPC)
// fails the conversion, even where libntfs-3g would carry on; one lost without an error is
// found by the reading back (VE_WRITE_DISK, told in the log). What checkConvertible refuses from the tables
// and folders is refused here too, before anything is made (its checker is not run again); a
// host file system without room for the new volume and what writing it back needs is
// VE_ENOSPC, also before anything is made, and that room is held while the volume is built.
// Progress counts the files' bytes and entries, then the bytes read back; a stop before the
// write-back is VE_CANCELLED with the FAT as it was.
//
// With a handover the file is made at its path and handed to writeBack, durable and with the
// image's room for it allocated, instead of being written back here; VE_EEXIST, before
// anything is made, when something lies there.
int convertToNtfs(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress,
                  const ResultHandover *handover = nullptr);

enum class SearchMode { Quick, Complete };

struct FoundFileSystem {
    uint64_t startSector;           // on the disk
    FileSystemInfo info;
    // What its checker will report of a volume that is whole, or that it was found through a
    // copy of its boot sector or superblock (VolumeCheck's needsCheck); empty when nothing.
    std::string needsCheck;
    // Where the copy it was judged from lies from its start (bytes), when the search met that
    // copy (VolumeCheck::check's copyAt); 0 otherwise.
    uint64_t copyAt = 0;
};

// Looks for file systems inside [startSector, startSector + lengthSectors). Quick reads a few
// sectors at the places partitions start (every MiB, every cylinder and the head after it for a
// logical after its EBR, right after each find, where an EBR left behind says its logical
// began) and the copies near them (the NTFS boot sector's copy in the sector before, the
// FAT32 one six on, ext backup superblocks that fall on such a place); Complete reads every
// sector and so sees every copy. Only volumes that are whole where they stand are found
// (volumes::VolumeCheck); one whose first sector or superblock is gone or damaged is judged from
// its copy, and found at its own start. A damaged one, or the stale copy a move left behind, is
// not reported, and nothing any candidate claims is skipped, so the volume it hides is found. A
// volume that runs past the region's end is not reported: it cannot be given a partition there.
// Of two overlapping finds with one serial number or UUID (one volume at two places) only the
// one written later is reported: the one that starts inside the other (a move wrote it over the
// other's tail), unless it is an image of the outer volume kept inside it or it was found
// through a copy while the other was found by its own start. Finds of different identities are
// all reported, each that is still whole (VolumeFootprint): one whose data or lost start the
// other's sound structures or used clusters lie over is not. Each find goes to found as
// soon as the search has passed its end (Quick: read every place inside it), when no later find
// can replace it any more; a stop keeps those and reports none that it had not passed. Both
// read only data, each byte once: holes of a sparse image are skipped. sizeSectors is the length
// a partition holding the find must have (NTFS: up to its boot sector's copy). Progress is in
// bytes of the region; a cancel stops with VE_CANCELLED.
int searchRegion(DiskImage &image, uint64_t startSector, uint64_t lengthSectors, SearchMode mode,
                 uint32_t sectorsPerTrack, uint32_t tracksPerCylinder,
                 const std::function<void(const FoundFileSystem &)> &found, const Progress &progress);

} // namespace jobs
} // namespace velnar

#endif // VELNAR_JOBS_H
