/*
 * Compares a new NTFS volume with the FAT it was copied from. A second walk over the FAT meets the
 * entries in the order the copy did, so a running index pairs each with the digest noted then.
 * Each entry is looked up in its folder's NTFS listing, and a file's data is read back and
 * digested again. The first difference ends the walk and is put into words for the caller.
 */
#include "ConvertProof.h"

#include "EngineInterface.h"
#include "FatTreeWalker.h"
#include "FatVolume.h"
#include "NtfsVolume.h"
#include "Utf8.h"

#include <cstring>
#include <map>
#include <unordered_map>

namespace velnar {
namespace jobs {

namespace {

constexpr uint64_t kPiece = uint64_t(4) << 20;

// Multiplying by an odd number and folding the high half down can both be undone, so from the same
// hash two different words never give the same result. The fold lets high bits reach the low ones,
// which a product alone cannot do.
uint64_t mixed(uint64_t hash, uint64_t word)
{
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    return hash ^ (hash >> 32);
}

} // namespace

// The result depends on the bytes and not on how calls split them, so the copy and the read-back
// may use pieces of different sizes.
void ConvertProof::Digest::add(const void *data, uint64_t length)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint64_t i = 0;
    // The word that begins at byte at of the stream goes to lane at / 8 mod 4.
    auto mix = [&](uint64_t at, uint64_t word) {
        uint64_t &lane = m_lanes[(at / 8) % m_lanes.size()];
        lane = mixed(lane, word);
    };
    auto word = [&] {
        uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        mix(m_length, w);
        i += 8;
        m_length += 8;
    };
    // Byte by byte, little-endian, up to a word boundary: pieces may end anywhere.
    auto byte = [&] {
        m_word |= uint64_t(bytes[i++]) << (8 * (m_length % 8));
        if (++m_length % 8 == 0) {
            mix(m_length - 8, m_word);
            m_word = 0;
        }
    };
    while (i < length && m_length % 8 != 0)
        byte();
    // The block loop needs the stream at a multiple of 32, where lane 0 is next. With 13 bytes
    // already in and 100 more given, 3 single bytes reach 16, two words reach 32, 64 bytes go as
    // blocks, then two words and one byte remain.
    while (length - i >= 8 && (m_length / 8) % m_lanes.size() != 0)
        word();
    // The lanes in locals: stores through the member would wait on every read of the bytes.
    uint64_t a = m_lanes[0], b = m_lanes[1], c = m_lanes[2], d = m_lanes[3];
    const uint64_t blocks = (length - i) / 32 * 32;
    for (const uint8_t *p = bytes + i, *end = p + blocks; p != end; p += 32) {
        uint64_t w[4];
        std::memcpy(w, p, 32);
        a = mixed(a, w[0]);
        b = mixed(b, w[1]);
        c = mixed(c, w[2]);
        d = mixed(d, w[3]);
    }
    m_lanes = {{a, b, c, d}};
    i += blocks;
    m_length += blocks;
    while (length - i >= 8)
        word();
    while (i < length)
        byte();
}

uint64_t ConvertProof::Digest::value() const
{
    uint64_t hash = m_lanes[0];
    for (size_t k = 1; k < m_lanes.size(); ++k)
        hash = mixed(hash, m_lanes[k]);
    // The length goes in last: tails 01 and 01 00 leave the same partial word and differ only by
    // it.
    return mixed(m_length % 8 ? mixed(hash, m_word) : hash, m_length);
}

int ConvertProof::verify(const volumes::FatVolume &fat, int fd, uint64_t length, const Progress &progress,
                         std::string &fault, const volumes::NtfsVolume::Seen &seen) const
{
    auto ntfs = volumes::NtfsVolume::open(fd, 0, length, false, seen);
    if (!ntfs) {
        fault = "the volume does not mount";
        return VE_WRITE_DISK;
    }
    // A walker's handle here is the index of its folder's path; the root's path is empty.
    std::vector<std::string> paths(1);
    // The NTFS listings of the folders on the walk's path down, by handle.
    std::map<uint64_t, std::unordered_map<std::string, volumes::Entry>> listings;
    std::vector<uint8_t> buffer;
    size_t next = 0;
    uint64_t done = 0;
    auto differs = [&](const std::string &path, const char *what) {
        fault = path + ": " + what;
        return int(VE_WRITE_DISK);
    };
    FatTreeWalker walker;
    walker.entry = [&](const volumes::FatEntry &e, uint64_t parent, uint64_t &handle) -> int {
        const std::string path = paths[parent] + "/" + volumes::utf8Of(e.name());
        if (next == m_digests.size())
            return differs(path, "not met when it was copied");
        // Folders use up a digest too, though theirs is not compared; skipping one would pair
        // every later file with the wrong digest.
        const uint64_t digest = m_digests[next++];
        auto listing = listings.find(parent);
        // Listed once, at the folder's first entry, and looked up from then on.
        if (listing == listings.end()) {
            std::vector<volumes::Entry> entries;
            if (!ntfs->list(paths[parent].empty() ? "/" : paths[parent], entries))
                return differs(paths[parent].empty() ? "/" : paths[parent], "its folder cannot be listed");
            listing = listings.emplace(parent, std::unordered_map<std::string, volumes::Entry>()).first;
            for (volumes::Entry &found : entries)
                listing->second.emplace(found.name, std::move(found));
        }
        const auto found = listing->second.find(volumes::utf8Of(e.name()));
        if (found == listing->second.end())
            return differs(path, "missing");
        if (found->second.folder != e.folder())
            return differs(path, e.folder() ? "not a folder" : "a folder");
        if (e.folder()) {
            handle = paths.size();
            paths.push_back(path);
            return VE_OK;
        }
        if (found->second.size != e.size)
            return differs(path, "of another size");
        Digest read;
        buffer.resize(size_t(std::min<uint64_t>(kPiece, e.size)));
        for (uint64_t at = 0; at < e.size;) {
            const uint64_t n = std::min<uint64_t>(buffer.size(), e.size - at);
            // A short read counts as a failure, so the digest never covers stale buffer bytes.
            if (ntfs->read(path, at, buffer.data(), n) != int64_t(n))
                return differs(path, "cannot be read back");
            read.add(buffer.data(), n);
            at += n;
            done += n;
            if (progress && !progress(done, m_fileBytes))
                return VE_CANCELLED;
        }
        return read.value() == digest ? VE_OK : differs(path, "holds other data");
    };
    // Once a folder is finished its listing is dropped, which bounds memory by the depth of the
    // tree; an empty folder has none to drop.
    walker.done = [&](const volumes::FatEntry &, uint64_t handle) -> int {
        listings.erase(handle);
        return VE_OK;
    };
    const int rc = walker.walk(fat, 0);
    // Checked only after a clean walk, so an earlier fault keeps its own words.
    if (rc == VE_OK && next != m_digests.size())
        return differs("/", "the walk met fewer entries than the copy");
    return rc;
}

} // namespace jobs
} // namespace velnar
