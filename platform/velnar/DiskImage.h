// A raw disk-image file, the engine's one door to the bytes of a disk.
//
// All engine I/O goes through this class so that tests can count calls and inject faults
// (derive and override the virtual operations). Offsets and lengths are in bytes; the engine's
// sector size is kSectorSize.
#ifndef VELNAR_DISKIMAGE_H
#define VELNAR_DISKIMAGE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velnar {

constexpr uint64_t kSectorSize = 512;

// A run of bytes that holds data (not a hole) in a sparse file.
struct Extent {
    uint64_t offset;
    uint64_t length;
};

class DiskImage {
public:
    DiskImage() = default;
    virtual ~DiskImage();
    DiskImage(const DiskImage &) = delete;
    DiskImage &operator=(const DiskImage &) = delete;

    // Opens an existing image; writable asks for read-write access. Returns 0 or an engine
    // error code: VE_OPEN_DISK when the file cannot be opened or is not a regular file (a FIFO,
    // socket, device or folder is refused before anything could wait on it).
    virtual int open(const std::string &path, bool writable);
    virtual void close();
    bool isOpen() const { return m_fd >= 0; }
    // Opened for writing (a read-only image is listed but never changed).
    bool writable() const { return m_fd >= 0 && m_writable; }
    const std::string &path() const { return m_path; }
    int fd() const { return m_fd; }

    // Size of the image in bytes, as it was when opened.
    virtual uint64_t size() const { return m_size; }

    // Whole reads and writes: 0, VE_READ_DISK / VE_WRITE_DISK on an I/O error or a range
    // beyond the end of the image (nothing past the end is ever read or written); a write that
    // finds the host file system full is VE_ENOSPC.
    virtual int read(uint64_t offset, void *buffer, uint64_t length);
    virtual int write(uint64_t offset, const void *buffer, uint64_t length);
    int readSectors(uint64_t sector, void *buffer, uint64_t count) { return read(sector * kSectorSize, buffer, count * kSectorSize); }
    int writeSectors(uint64_t sector, const void *buffer, uint64_t count) { return write(sector * kSectorSize, buffer, count * kSectorSize); }

    // The data runs of [offset, offset+length) in file order; a file system without hole
    // reporting gives the whole range as data.
    virtual std::vector<Extent> dataExtents(uint64_t offset, uint64_t length) const;
    // Makes [offset, offset+length) read as zeros, freeing its blocks where the file system can;
    // falls back to writing zeros.
    virtual int punchHole(uint64_t offset, uint64_t length);

    // Makes every write so far durable (fdatasync).
    virtual int flush();

    // Allocates [offset, offset+length) on the host file system, growing the file when the range
    // reaches past its end, so that later writes there cannot fail for want of space.
    // VE_ENOSPC when the host file system cannot hold it.
    virtual int reserve(uint64_t offset, uint64_t length);

    // A new, unopened image object for a file the engine builds beside this image and writes
    // back into it later (a converted volume): of this image's kind, so that what a test does
    // to this image's writes it can do to that file's.
    virtual std::unique_ptr<DiskImage> companion() const;

    // Takes an exclusive advisory lock on the file for as long as it stays open; false when
    // another open file (this process's or another's) holds it.
    bool tryLock();
    bool locked() const { return m_locked; }

protected:
    std::string m_path;
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_locked = false;
    bool m_writable = false;
};

// The engine's code for a failed write, from errno.
int writeError(int error);

} // namespace velnar

#endif // VELNAR_DISKIMAGE_H
