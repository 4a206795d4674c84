// A small sparse disk laid out by sfdisk with several volumes full of files, each made by its
// own Debian tools, and the outside view of it after the engine has worked on it: the table as
// sfdisk and fdisk read it, each volume's checker and every file's checksum.
#ifndef VELNAR_TEST_SCENARIODISK_H
#define VELNAR_TEST_SCENARIODISK_H

#include "ImageBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

class ScenarioDisk {
public:
    enum class Kind { Fat16, Fat32, Ntfs, Ext2, Ext3, Ext4 };

    struct Volume {
        Kind kind;
        bool logical = false;
        bool bootable = false;
        // A FAT32 that keeps, as one of its files, a smaller FAT image with its own serial.
        bool holdsImageOfItself = false;
        // FAT16: made as mkfs.fat makes it on a partition of a disk it knows the geometry of,
        // rounded down to whole tracks, a little shorter than its partition.
        bool wholeTracks = false;
        // ext: more of mke2fs's options (a block size, features); the volume is made where it
        // lies, so none of them may be an -E.
        std::string mkfsOptions;
    };

    // The table as sfdisk reads it: one line per partition, in table order.
    using Entry = DumpedPartition;

    // Every volume is volumeMiB long; primaries first, then one extended partition to the disk's
    // end holding the logicals, each a MiB after its EBR, as sfdisk lays them out.
    ScenarioDisk(const std::vector<Volume> &volumes, uint64_t volumeMiB, uint64_t diskMiB);
    ~ScenarioDisk();
    ScenarioDisk(const ScenarioDisk &) = delete;
    ScenarioDisk &operator=(const ScenarioDisk &) = delete;

    const std::string &path() const { return m_image; }
    // The entries as made, the extended one included.
    const std::vector<Entry> &made() const { return m_made; }
    std::vector<Entry> entries() const;
    // Where the volume made as index i starts.
    uint64_t startOf(size_t i) const { return m_starts[i]; }
    // Zeroes the EBR that sfdisk made for the logical made as index i, a MiB before it.
    void zeroEbrOf(size_t i) const;

    // Faults a volume's checker finds that leave every file readable.
    enum class Fault {
        Dirty,          // FAT: the mark a system leaves on a volume it did not unmount
        LostCluster,    // FAT32: its last cluster allocated, in both tables, to no file
        BackupOemName,  // FAT32: the backup boot sector differs in its OEM name
        WrongLinkCount, // ext4: a file's inode counts two links
    };
    void spoil(size_t volume, Fault fault) const;

    // What is wrong, one line each; empty when sfdisk finds the table sound, fdisk reads it in
    // disk order, and every volume (found by its start) passes its checker with all its files.
    // An ext volume is checked and read where it lies, as the tools of its own field reach it
    // ("image?offset="): a large sparse one is not read through.
    std::string problems() const;
    // The same of the volume made as index i alone: an entry starts where it does, and it passes
    // its checker with all its files.
    std::string problemsOf(size_t i) const;

private:
    void makeVolume(size_t index, const Volume &v, uint64_t start, uint64_t length);

    std::string m_dir;
    std::string m_image;
    std::vector<Volume> m_volumes;
    std::vector<uint64_t> m_starts;
    uint64_t m_volumeMiB;
    std::vector<Entry> m_made;
};

#endif // VELNAR_TEST_SCENARIODISK_H
