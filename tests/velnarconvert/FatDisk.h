// A sparse disk image holding one FAT partition, filled by Debian's own tools (mkfs.fat, mtools)
// from a list of files whose contents are made here, so what a conversion must keep is known
// without reading it back through the engine's own reader.
#ifndef VELNAR_TEST_FATDISK_H
#define VELNAR_TEST_FATDISK_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// One file (or, with folder set, an empty folder) to put in, its path under the root in UTF-8.
struct PlannedFile {
    std::string path;
    uint64_t size = 0;
    uint64_t seed = 0;
    time_t modified = 0;  // an even second (FAT keeps two-second steps)
    std::string attributes; // for mattrib: "+r", "+h", "+s", "-a", space-separated
    bool folder = false;
};

// The bytes a planned file holds, made from its seed: every 8 bytes differ, so a block put in
// the wrong place changes the digest.
void fileBytes(const PlannedFile &file, uint64_t offset, uint8_t *out, uint64_t length);
// A 64-bit digest of a stream of bytes, fed in pieces.
class Digest {
public:
    void add(const uint8_t *data, uint64_t length);
    uint64_t value() const { return m_hash ^ m_length; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ull;
    uint64_t m_length = 0;
};
uint64_t digestOf(const PlannedFile &file);

class FatDisk {
public:
    // A disk of diskMiB with one partition [startMiB, +lengthMiB) holding a FAT of fatBits (12,
    // 16 or 32) with the label: a primary, or with logical a logical in an extended partition
    // that starts a MiB before it.
    FatDisk(int fatBits, uint64_t startMiB, uint64_t lengthMiB, uint64_t diskMiB, const std::string &label,
            bool logical = false);
    ~FatDisk();
    FatDisk(const FatDisk &) = delete;
    FatDisk &operator=(const FatDisk &) = delete;

    const std::string &path() const { return m_image; }
    const std::string &dir() const { return m_dir; }
    uint64_t offset() const { return m_startMiB << 20; }
    uint64_t length() const { return m_lengthMiB << 20; }

    // Copies the files in with mcopy (times kept) and sets their attributes with mattrib.
    void fill(const std::vector<PlannedFile> &files);
    // mtools keeps only the low 16 bits of a character beyond the BMP: the long name of two
    // pieces that starts with prefix gets the surrogate pair of codePoint in place of the
    // truncated unit, as a system that writes UTF-16 would have stored it.
    void restoreAstral(const std::u16string &prefix, char16_t truncated, char32_t codePoint);
    // mtools gives every file the same creation and modification time: the entry of this 11-byte
    // short name gets a creation time of its own (with hundredths, an odd second too) and an
    // access date.
    void stamp(const std::string &shortName, time_t created, int tenMs, time_t accessed);
    // Raw bytes of the image: where the first copy of bytes lies inside the partition (0 when
    // nowhere), and reading and writing at an offset.
    uint64_t find(const std::string &bytes) const;
    std::string read(uint64_t at, size_t length) const;
    void write(uint64_t at, const std::string &bytes) const;
    // Free bytes of the FAT, as its tables count them.
    uint64_t freeBytes() const;
    // mtools' target for the partition ("image@@offset").
    std::string target() const;
    // A command of mtools with the code page and character set the fixture writes names in.
    std::string mtools(const std::string &command) const;

    // The partition copied out to a file of its own (sparse), for tools without an offset.
    std::string partitionFile() const;
    // The MBR type the partition was made with ("1", "6" or "c").
    std::string fatType() const { return m_fatBits == 32 ? "c" : m_fatBits == 16 ? "6" : "1"; }
    // The partition's MBR type as sfdisk reads it ("c", "7", ...).
    std::string partitionType() const;
    // The image's digest, every byte.
    std::string digest() const;
    // Keeps a sparse copy of the image; restore() puts it back, and unchanged() tells whether
    // the image is byte for byte that copy.
    void keep();
    void restore() const;
    bool unchanged() const;

private:
    std::string m_dir;
    std::string m_image;
    std::string m_rc;
    int m_fatBits;
    bool m_logical;
    uint64_t m_startMiB;
    uint64_t m_lengthMiB;
};

// 2,000 and more files and folders in nested folders: 8.3 names in upper and lower case, long
// names, names in several scripts, empty files, read-only, hidden and system files; with
// bigBytes, one file of that size besides.
std::vector<PlannedFile> manyFiles(int count, uint64_t bigBytes);
// UTF-16LE of ASCII text, as a long name's pieces hold it.
std::string utf16le(const std::string &ascii);

#endif // VELNAR_TEST_FATDISK_H
