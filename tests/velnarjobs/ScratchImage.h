// A sparse disk-image file in the test's TMPDIR, and the shell around it: the system's own
// tools build file systems and files in it and judge what the jobs did.
#ifndef SCRATCHIMAGE_H
#define SCRATCHIMAGE_H

#include "DiskImage.h"

#include <cstdint>
#include <string>

class ScratchImage {
public:
    explicit ScratchImage(uint64_t bytes, const std::string &name = "disk.img");
    ~ScratchImage();

    const std::string &path() const { return m_path; }
    velnar::DiskImage &image() { return m_image; }

    // Runs a shell command; returns its exit status and leaves its output (stdout and stderr).
    static int sh(const std::string &command, std::string *output = nullptr);

    // Tools that take an image and an offset.
    // One value blkid finds at offset ("TYPE", "LABEL"), "" when none.
    std::string blkid(uint64_t offset, const std::string &tag = "TYPE") const;
    int fsck(uint64_t offset, uint64_t length, std::string *output = nullptr) const; // checker on a copy
    std::string mtoolsTarget(uint64_t offset) const; // "image@@offset" for mtools' -i
    // Puts a file of the given size and seed into a FAT volume; returns its sha256.
    std::string putFile(uint64_t offset, const std::string &name, uint64_t bytes, unsigned seed) const;
    // The sha256 of a file read back from a FAT volume, or "" when it cannot be read.
    std::string getFile(uint64_t offset, const std::string &name) const;
    std::string sha256(uint64_t offset, uint64_t length) const;

    void fill(uint64_t offset, uint64_t length, uint8_t byte);
    void reopen();

private:
    std::string m_path;
    velnar::DiskImage m_image;
};

#endif // SCRATCHIMAGE_H
