// A small sparse disk image holding one partition with a real file system full of files, made
// by Debian's tools, and the outside view of it afterwards: the table as sfdisk reads it, the
// file system's own checker and every file's checksum.
#ifndef VELNAR_TEST_SAFETYDISK_H
#define VELNAR_TEST_SAFETYDISK_H

#include "DiskImage.h"
#include "EngineInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr uint64_t kMiB = 2048; // sectors

enum class Fs { Ext4, Ntfs, Fat32 };

class SafetyDisk {
public:
    // A disk of diskMiB holding one primary partition [startMiB, +lengthMiB) of kind fs; with
    // logical, that partition is the second logical of an extended partition that begins at
    // 1 MiB (the first, 2 MiB at 2 MiB, holds nothing), its EBR a MiB before its data.
    SafetyDisk(Fs fs, uint64_t startMiB, uint64_t lengthMiB, uint64_t diskMiB = 160, bool logical = false);
    ~SafetyDisk();
    SafetyDisk(const SafetyDisk &) = delete;
    SafetyDisk &operator=(const SafetyDisk &) = delete;

    const std::string &path() const { return m_image; }
    const std::string &dir() const { return m_dir; }
    Fs fs() const { return m_fs; }

    // Puts the image back as it was made (a sparse copy kept aside).
    void restore() const;
    // Leaves the ext volume as a crash leaves it: one more file in /data, LATE.BIN, is in its
    // journal alone (JournalToReplay.h). The copy kept aside becomes this one, and the files
    // are judged after the journal's replay.
    void crash();
    // Whether the image holds every byte it was made with (or left with by crash).
    bool asMade() const;

    // What is wrong with the disk seen from outside, one line each; empty when the table holds
    // what it was made with and the partition's checker and every file are right.
    std::string problems() const;
    // The start and length (sectors) of the partition with the files as sfdisk reads them (the
    // table's last entry); 0 when none.
    void entry(uint64_t &start, uint64_t &length) const;

private:
    std::string m_dir;
    std::string m_image;
    std::string m_files;
    Fs m_fs;
    bool m_logical;
    bool m_crashed = false;
    std::string m_sums; // the files' sums, as "sha256sum * | sort" lists them
};

// Runs a shell command; its output, the exit status in status.
std::string sh(const std::string &command, int *status = nullptr);
// Runs a shell command that must succeed; throws with its output when it fails.
void must(const std::string &command);
// The bytes of [offset, +length) of a file as the kernel reads them (holes as zeros); empty
// when the file cannot be read that far.
std::string readRange(const std::string &path, uint64_t offset, uint64_t length);
// s in single quotes, one word for the shell.
std::string q(const std::string &s);
// A new folder of its own under $TMPDIR (or /tmp), named prefix-XXXXXX; throws when none can be made.
std::string makeTempFolder(const std::string &prefix);

// An image that stops the process (SIGKILL, the way a user or the system ends it) at its
// killAt-th write, flush or hole punch, after writing half of that write; counts them all.
class KillingImage : public velnar::DiskImage {
public:
    explicit KillingImage(uint64_t killAt, uint64_t *count) : m_killAt(killAt), m_count(count) {}
    int write(uint64_t offset, const void *buffer, uint64_t length) override;
    int flush() override;
    int punchHole(uint64_t offset, uint64_t length) override;

private:
    void tick(uint64_t offset, const void *buffer, uint64_t length);
    uint64_t m_killAt;
    uint64_t *m_count;
};

// Counts every write, flush and hole punch as KillingImage does (killing none), and keeps the
// count at each flush: the points where a step was made durable.
class StepCounter : public KillingImage {
public:
    StepCounter(uint64_t *count, std::vector<uint64_t> *flushes) : KillingImage(0, count), m_count(count), m_flushes(flushes)
    {
    }
    int flush() override;

private:
    uint64_t *m_count;
    std::vector<uint64_t> *m_flushes;
};

// Runs work in a child process that must end killed (SIGKILL); false when it ran to its end
// instead or could not be started.
bool killedIn(const std::function<void()> &work);

// An image whose write number failAt (from 1) fails with code (the full host file system's,
// or a write error's); with lasting, every write after it fails too. count, when given, counts
// the writes of every image made with it; failAt 0 fails none.
class FullHostImage : public velnar::DiskImage {
public:
    FullHostImage(uint64_t failAt, bool lasting, int code = VE_ENOSPC, uint64_t *count = nullptr)
        : m_failAt(failAt), m_lasting(lasting), m_code(code), m_count(count ? count : &m_own)
    {
    }
    int write(uint64_t offset, const void *buffer, uint64_t length) override;

private:
    uint64_t m_failAt;
    bool m_lasting;
    int m_code;
    uint64_t m_own = 0;
    uint64_t *m_count;
};

// The volume label blkid reads at the disk's first partition.
std::string labelOf(const SafetyDisk &disk);

#endif // VELNAR_TEST_SAFETYDISK_H
