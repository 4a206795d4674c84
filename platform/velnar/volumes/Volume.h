// A file system read (and, for its label, changed) where it lies: inside a byte range of an
// open disk image, through the library its own tools are built on. Nothing is copied out.
//
// Every number a volume gives about itself is checked against the range before it sizes a
// read, an allocation or a loop: open() refuses a volume that claims more than its range holds.
// Plain C++17, no Qt: the engine and the program's explore window both link it.
#ifndef VELNAR_VOLUME_H
#define VELNAR_VOLUME_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnar {
namespace volumes {

// One entry of a folder. Times are seconds since 1970 (UTC); 0 where the file system keeps none.
struct Entry {
    std::string name; // UTF-8
    bool folder = false;
    uint64_t size = 0;
    int64_t created = 0;
    int64_t modified = 0;
    int64_t accessed = 0;
};

class Volume {
public:
    enum class Type { Fat, Ntfs, Ext };

    virtual ~Volume() = default;
    Volume(const Volume &) = delete;
    Volume &operator=(const Volume &) = delete;

    // Opens the file system that starts at offset of the file fd within length bytes; nullptr
    // when there is none that fits the range. fd stays the caller's and must outlive the volume.
    // writable is needed only for setLabel().
    static std::unique_ptr<Volume> open(int fd, uint64_t offset, uint64_t length, bool writable = false);

    virtual Type type() const = 0;
    virtual std::string label() const = 0;  // UTF-8
    virtual uint64_t sizeBytes() const = 0; // the file system's own length
    virtual uint64_t freeBytes() const = 0;
    virtual uint32_t clusterBytes() const = 0;

    // The entries of a folder ("/" or "/a/b"), without "." and ".." and without the file
    // system's own hidden metadata. False when the path names no folder.
    virtual bool list(const std::string &folder, std::vector<Entry> &entries) = 0;
    // Reads up to length bytes of a file from offset; the count read, or -1.
    virtual int64_t read(const std::string &file, uint64_t offset, void *buffer, uint64_t length) = 0;
    // Writes a new label; false when the file system cannot hold it (nothing is written then).
    virtual bool setLabel(const std::string &label) = 0;

protected:
    Volume() = default;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_VOLUME_H
