// What a conversion put into its new volume, noted entry by entry as it is copied, and proven once
// the volume is closed: opened read-only through libntfs-3g, the volume must hold every folder
// and file of the FAT under its name, with its size and the digest of the data the copy handed
// over. A library that let a failed write pass must not turn into a lost file.
#ifndef VELNAR_CONVERTPROOF_H
#define VELNAR_CONVERTPROOF_H

#include "Jobs.h"
#include "NtfsVolume.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velnar {
namespace volumes {
class FatVolume;
}
namespace jobs {

class ConvertProof {
public:
    // A 64-bit digest of a stream of bytes fed in pieces of any size; the length counts too.
    class Digest {
    public:
        void add(const void *data, uint64_t length);
        uint64_t value() const;

    private:
        // The 8-byte words go to four hashes in turn, so that the multiplication of one need
        // not wait for another's: every byte of a volume is digested twice, as it is copied and
        // as it is read back.
        std::array<uint64_t, 4> m_lanes{{0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                                         0x27D4EB2F165667C5ull}};
        uint64_t m_word = 0;  // bytes of an unfinished 8-byte word
        uint64_t m_length = 0;
    };

    // One entry as it went in, in the order FatTreeWalker visits them: a file's size and the
    // digest of its data (a folder's are 0).
    void copied(uint64_t size, uint64_t digest)
    {
        m_digests.push_back(digest);
        m_fileBytes += size;
    }

    // Walks fat again and looks up each entry in the NTFS in [0, length) of the file fd: 0 when
    // all are there as copied, VE_WRITE_DISK (with fault saying what differs) when not,
    // VE_CANCELLED when progress asks to stop, VE_READ_DISK when the FAT's folders cannot be read.
    // progress counts the file bytes read back; seen is told of every read of the file.
    //
    // The FAT is walked, not a list kept of every name: the commit holds the image, so the walk
    // meets the entries in the order the copy did.
    int verify(const volumes::FatVolume &fat, int fd, uint64_t length, const Progress &progress,
               std::string &fault, const volumes::NtfsVolume::Seen &seen = {}) const;

private:
    std::vector<uint64_t> m_digests;
    uint64_t m_fileBytes = 0;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_CONVERTPROOF_H
