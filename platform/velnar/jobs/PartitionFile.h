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
    // or in the folder set below. named, when given, learns the file's path; beside an image it
    // does so before the file is made (O_EXCL, mode 0600, never through a link), so that a
    // journal names the file before there is one to leave behind. Its failure stops the create.
    int create(uint64_t length, const std::function<int(const std::string &)> &named = {});
    // Where the file is made: beside an image, a copy that must outlive a power cut stays on the
    // disk that holds the image rather than in a temporary file system. Its name there is
    // "velnar-part-XXXXXX".
    void setFolder(const std::string &folder) { m_folder = folder; }
    // A file holding [offset, offset+length) of image; holes stay holes. VE_ENOSPC, with nothing
    // written, when its folder has no room for the range's data. created, when given, learns the
    // file's path as create() tells it, before anything is copied into it; its failure stops the
    // copy.
    int copyFrom(DiskImage &image, uint64_t offset, uint64_t length, const Progress &progress,
                 const std::function<int(const std::string &)> &created = {});
    // Cuts or extends the file (the new part reads as zeros).
    int setLength(uint64_t length);
    // Writes the first length bytes of the file over [offset, offset+length) of image. With
    // onlyChanged, chunks that already hold the same bytes are not written: a tool that changed a
    // few sectors changes only those on the disk.
    int copyTo(DiskImage &image, uint64_t offset, uint64_t length, bool onlyChanged = false);

    const std::string &path() const { return m_path; }

private:
    std::string folder() const;
    uint64_t freeBytes() const;

    std::string m_path;
    std::string m_folder;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_PARTITIONFILE_H
