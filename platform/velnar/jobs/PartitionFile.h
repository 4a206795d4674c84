// A temporary sparse file that holds one partition while a file-system tool works on it.
//
// The tools work on whole files, not on a range of a disk image. Working on a copy also keeps
// the image as it was when a tool fails halfway: the copy is only written back on success.
// The file goes with its owner, unless a journal's record in force still needs it (a commit
// writes it back): then the journal's repair uses it and removes it.
#ifndef VELNAR_PARTITIONFILE_H
#define VELNAR_PARTITIONFILE_H

#include "DiskImage.h"
#include "Jobs.h"

#include <string>

namespace velnar {
namespace jobs {

class PartitionFile {
public:
    PartitionFile() = default;
    ~PartitionFile();
    PartitionFile(const PartitionFile &) = delete;
    PartitionFile &operator=(const PartitionFile &) = delete;

    // An empty (all-hole) file of length bytes in this process's TempFolder (under $TMPDIR),
    // or at the path set below.
    int create(uint64_t length);
    // Where the file is made instead: beside an image, under its name (Journal::writeBackFor),
    // a copy that a journal's repair may need after a power cut stays on the disk that holds the
    // image rather than in a temporary file system. It is made there new (O_EXCL, mode 0600,
    // never through a link): VE_EEXIST when something lies there.
    void setPath(const std::string &path) { m_fixed = path; }
    // A file holding [offset, offset+length) of image; holes stay holes. VE_ENOSPC, with nothing
    // written, when its folder has no room for the range's data.
    int copyFrom(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress);
    // Cuts or extends the file (the new part reads as zeros).
    int setLength(uint64_t length);
    // Writes the first length bytes of the file over [offset, offset+length) of image. With
    // onlyChanged, chunks that already hold the same bytes are not written: a tool that changed a
    // few sectors changes only those on the disk.
    int copyTo(DiskImage &image, uint64_t offset, uint64_t length, bool onlyChanged = false);

    const std::string &path() const { return m_path; }
    // Leaves the file in place when this object goes: a journal's record needs it, and a start
    // removes it once no record does.
    void release() { m_path.clear(); }

private:
    std::string folder() const;
    uint64_t freeBytes() const;

    std::string m_path;
    std::string m_fixed;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_PARTITIONFILE_H
