// A new NTFS volume filled through libntfs-3g: folders and files made with their names, data,
// times, attributes and 8.3 names. The volume lies in a file of its own, mounted read-write for
// as long as the writer lives; nothing reaches the file for sure before close().
//
// The library does not pass every failed write back (a folder's index block written while an
// entry is linked in, for one): the writer sees each write itself, and once one has failed, the
// call under way and every later one answer that failure.
#ifndef VELNAR_NTFSWRITER_H
#define VELNAR_NTFSWRITER_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct _ntfs_volume;

namespace velnar {
namespace volumes {

struct NtfsFileDevice;

class NtfsWriter {
public:
    // The MFT number of the root folder.
    static constexpr uint64_t kRoot = 5;

    // Times in NTFS's units: 100 ns since 1601-01-01 UTC.
    struct Times {
        uint64_t created = 0;
        uint64_t modified = 0;
        uint64_t accessed = 0;
    };

    struct NewEntry {
        std::u16string name;
        std::u16string dosName;   // the 8.3 name; empty for none
        bool folder = false;
        uint32_t attributes = 0;  // read-only, hidden, system, archive (the same bits as FAT's)
        Times times;              // set for files; a folder's wait for setTimes once it is filled
        uint64_t size = 0;        // bytes the source gives
    };
    // Fills buffer with up to max bytes of a file: the count, or -1 when the data cannot be read.
    using Source = std::function<int64_t(void *buffer, uint64_t max)>;

    // The file the volume lies in, as the writer reaches it: whole reads and writes at an offset
    // and a sync, each answering 0 or an errno.
    struct File {
        uint64_t size = 0;
        std::function<int(uint64_t at, void *buffer, uint64_t count)> read;
        std::function<int(uint64_t at, const void *buffer, uint64_t count)> write;
        std::function<int()> sync;
    };

    // Mounts the NTFS in file; nullptr, with error set to an errno, when it will not.
    static std::unique_ptr<NtfsWriter> open(const File &file, int &error);
    ~NtfsWriter();
    NtfsWriter(const NtfsWriter &) = delete;
    NtfsWriter &operator=(const NtfsWriter &) = delete;

    // Makes entry in the folder parent (an MFT number), copies a file's data from source, and
    // gives it its attributes, times and 8.3 name; made gets its MFT number. 0 or an errno
    // (ENOSPC when the volume is full, EIO when the source failed).
    int add(uint64_t parent, const NewEntry &entry, const Source &source, uint64_t &made);
    // Sets the times of a folder or file already made.
    int setTimes(uint64_t ref, const Times &times);
    // Writes everything the library holds and unmounts: 0 or an errno, the first failed
    // write's when there was one.
    int close();

    uint32_t clusterBytes() const;
    uint64_t clusters() const;
    uint64_t freeClusters() const;
    // The clusters new data and new MFT records are taken from first, in that order.
    uint64_t dataZoneStart() const;
    uint64_t mftZoneStart() const;

private:
    NtfsWriter() = default;
    // What a call answers once the library is done: its own failure, else a write's that it
    // let pass.
    int outcome(int rc) const;

    std::unique_ptr<NtfsFileDevice> m_device;
    _ntfs_volume *m_volume = nullptr;
    std::vector<uint8_t> m_buffer;
};

// NTFS time of a moment given as seconds since 1970 (UTC) plus 100-ns units.
uint64_t ntfsTimeOf(int64_t unixSeconds, uint32_t hundredNs = 0);

} // namespace volumes
} // namespace velnar

#endif // VELNAR_NTFSWRITER_H
