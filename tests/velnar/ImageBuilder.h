// Small sparse disk images for the engine's tests, laid out by hand (raw table bytes written
// here, not by the engine's own codec) or by Debian's tools (sfdisk, mkfs.*), so the engine is
// checked against code it does not share.
#ifndef VELNAR_TEST_IMAGEBUILDER_H
#define VELNAR_TEST_IMAGEBUILDER_H

#include <cstdint>
#include <string>
#include <vector>

struct DumpedPartition {
    int number = 0;
    uint64_t start = 0;
    uint64_t size = 0;
    unsigned type = 0;
    bool bootable = false;
};

// The entries of an `sfdisk -d` listing, in its order.
std::vector<DumpedPartition> parseDump(const std::string &listing);

class ImageBuilder {
public:
    // A zero-filled sparse image of the given size in a folder of its own under TMPDIR.
    explicit ImageBuilder(uint64_t sectors, const std::string &name = "disk.img");
    // Removes its folder, and whatever the test left in it.
    ~ImageBuilder();
    ImageBuilder(const ImageBuilder &) = delete;
    ImageBuilder &operator=(const ImageBuilder &) = delete;

    const std::string &path() const { return m_path; }
    uint64_t sectors() const { return m_sectors; }

    // One 16-byte slot of the MBR (tableSector 0) or of an EBR, start stored as given; the
    // sector gets a valid signature.
    void slot(uint64_t tableSector, int index, uint8_t status, uint8_t type, uint32_t start, uint32_t count);
    void signature(uint64_t tableSector, bool valid = true);
    void bytes(uint64_t offset, const std::vector<uint8_t> &data);
    void truncateTo(uint64_t bytes);

    // Lays the table out with sfdisk from a script ("label: dos" is added).
    void sfdisk(const std::string &script);
    // What sfdisk reads back, by partition number (the extended entry included).
    std::vector<DumpedPartition> dump() const;
    std::string dumpText() const;

    // Makes a file system with Debian's tools on a temporary file and copies it into place:
    // kind is "fat16", "fat32", "ntfs" or "ext2".
    void makeFileSystem(const std::string &kind, uint64_t start, uint64_t length, const std::string &label);

    // A digest of every byte of the image.
    std::string digest() const;
    std::string sidecarPath() const { return m_path + ".velnar"; }

private:
    std::string m_dir;
    std::string m_path;
    uint64_t m_sectors;
};

// Runs a shell command; returns its output, exit status in status.
std::string runShell(const std::string &command, int *status = nullptr);

#endif // VELNAR_TEST_IMAGEBUILDER_H
