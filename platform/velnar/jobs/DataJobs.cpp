// Moving and overwriting blocks of data: copyBlocks and shred.
#include "Jobs.h"

#include "EngineInterface.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace velnar {
namespace jobs {

namespace {

bool withinImage(const DiskImage &image, uint64_t offset, uint64_t length)
{
    return image.isOpen() && offset <= image.size() && length <= image.size() - offset;
}

// Two DiskImage objects may be open on one file: overlap is a question of the file, not of
// the object.
bool sameFile(const DiskImage &a, const DiskImage &b)
{
    if (&a == &b)
        return true;
    struct stat sa {}, sb {};
    if (fstat(a.fd(), &sa) != 0 || fstat(b.fd(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Segment {
    uint64_t begin; // relative to the start of the range
    uint64_t end;
    bool data;
};

// The range as alternating data and hole segments, covering all of it.
std::vector<Segment> segmentsOf(const DiskImage &image, uint64_t offset, uint64_t length)
{
    std::vector<Segment> segments;
    uint64_t pos = 0;
    for (const Extent &e : image.dataExtents(offset, length)) {
        const uint64_t b = e.offset - offset;
        if (b > pos)
            segments.push_back({pos, b, false});
        segments.push_back({b, b + e.length, true});
        pos = b + e.length;
    }
    if (pos < length)
        segments.push_back({pos, length, false});
    return segments;
}

// The most a backward move takes in one forward sweep; also how much work a stop may still
// finish before it is taken.
constexpr uint64_t kMoveBlock = uint64_t(64) << 20;

struct Buffer {
    explicit Buffer(size_t n) : data(static_cast<uint8_t *>(::operator new(n, std::nothrow))), size(n) {}
    ~Buffer() { ::operator delete(data); }
    uint8_t *data;
    size_t size;
};

// Copies without asking about cancelling; *doneOut tells how far it got in its direction.
int copyRange(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
              bool backward, const Progress &progress, uint64_t &processedBegin, uint64_t &processedEnd,
              bool &cancelled)
{
    const std::vector<Segment> segments = segmentsOf(src, srcOffset, length);
    Buffer buffer(kCopyChunk);
    if (!buffer.data)
        return VE_ALLOC_MEMORY;

    processedBegin = backward ? length : 0;
    processedEnd = backward ? length : 0;
    uint64_t done = 0;
    cancelled = false;
    // Backwards means one file and a destination further on; by at least a chunk, the range is
    // taken in blocks (see below).
    const uint64_t shift = backward ? dstOffset - srcOffset : 0;
    const bool inBlocks = backward && shift >= kCopyChunk;

    // Every unit is read whole before it is written. In the chosen direction a unit's
    // destination only covers source bytes that are already copied or lie inside the unit
    // itself, so no byte is overwritten before it has been read.
    auto unit = [&](uint64_t b, uint64_t e, bool data) -> int {
        const uint64_t n = e - b;
        if (data) {
            // The kernel reads ahead only forwards; going backwards, ask for the next unit so
            // that the disk is busy while this one is written. (Forwards, asking as well only
            // gets in the way of the kernel's own read-ahead.)
            if (backward && !inBlocks && b > 0)
                ::posix_fadvise(src.fd(), off_t(srcOffset + (b > kCopyChunk ? b - kCopyChunk : 0)),
                                off_t(std::min<uint64_t>(b, kCopyChunk)), POSIX_FADV_WILLNEED);
            int rc = src.read(srcOffset + b, buffer.data, n);
            if (rc != VE_OK)
                return rc;
            rc = dst.write(dstOffset + b, buffer.data, n);
            if (rc != VE_OK)
                return rc;
        } else {
            int rc = dst.punchHole(dstOffset + b, n);
            if (rc != VE_OK)
                return rc;
        }
        if (!backward)
            processedEnd = e;
        else if (!inBlocks)
            processedBegin = b;
        done += n;
        if (progress && !progress(done, length))
            cancelled = true;
        return VE_OK;
    };

    if (!backward) {
        for (const Segment &s : segments) {
            for (uint64_t b = s.begin; b < s.end;) {
                const uint64_t e = s.data ? std::min<uint64_t>(s.end, b + kCopyChunk) : s.end;
                int rc = unit(b, e, s.data);
                if (rc != VE_OK)
                    return rc;
                if (cancelled)
                    return VE_OK;
                b = e;
            }
        }
    } else if (inBlocks) {
        // Blocks from the back, none longer than the shift: a block's destination then covers
        // only blocks already done, so inside one the units may go forwards, where the kernel
        // reads ahead. A stop is taken at the end of a block, so that what is done stays one
        // piece at the back of the range.
        const uint64_t block = std::min(shift, kMoveBlock);
        for (uint64_t blockEnd = length; blockEnd > 0;) {
            const uint64_t blockBegin = blockEnd > block ? blockEnd - block : 0;
            // Each jump back would start the kernel's read-ahead afresh: ask for the block after
            // this one (the first block: for itself too) while this one is worked on.
            if (blockEnd == length)
                ::posix_fadvise(src.fd(), off_t(srcOffset + blockBegin), off_t(blockEnd - blockBegin), POSIX_FADV_WILLNEED);
            if (blockBegin > 0) {
                const uint64_t ahead = blockBegin > block ? blockBegin - block : 0;
                ::posix_fadvise(src.fd(), off_t(srcOffset + ahead), off_t(blockBegin - ahead), POSIX_FADV_WILLNEED);
            }
            auto first = std::partition_point(segments.begin(), segments.end(),
                                              [&](const Segment &g) { return g.end <= blockBegin; });
            for (auto it = first; it != segments.end() && it->begin < blockEnd; ++it) {
                const uint64_t to = std::min(it->end, blockEnd);
                for (uint64_t b = std::max(it->begin, blockBegin); b < to;) {
                    const uint64_t e = it->data ? std::min<uint64_t>(to, b + kCopyChunk) : to;
                    int rc = unit(b, e, it->data);
                    if (rc != VE_OK)
                        return rc;
                    b = e;
                }
            }
            processedBegin = blockBegin;
            if (cancelled)
                return VE_OK;
            blockEnd = blockBegin;
        }
    } else {
        for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
            for (uint64_t e = it->end; e > it->begin;) {
                const uint64_t b = it->data && e - it->begin > kCopyChunk ? e - kCopyChunk : it->begin;
                int rc = unit(b, e, it->data);
                if (rc != VE_OK)
                    return rc;
                if (cancelled)
                    return VE_OK;
                e = b;
            }
        }
    }
    return VE_OK;
}

} // namespace

int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress)
{
    if (!withinImage(src, srcOffset, length) || !withinImage(dst, dstOffset, length))
        return VE_EINVAL;
    const bool same = sameFile(src, dst);
    if (length == 0 || (same && srcOffset == dstOffset))
        return VE_OK;
    const bool overlap = same && srcOffset < dstOffset + length && dstOffset < srcOffset + length;
    const bool backward = same && dstOffset > srcOffset;

    uint64_t begin = 0, end = 0;
    bool cancelled = false;
    int rc = copyRange(src, srcOffset, dst, dstOffset, length, backward, progress, begin, end, cancelled);
    if (rc == VE_OK && cancelled && overlap && end > begin) {
        // Half of an overlapping move is neither the old nor the new place: put the part that
        // was moved back. Its bytes now sit at the destination, so this is the same move in
        // reverse over the processed part; it cannot be cancelled itself.
        bool ignored = false;
        uint64_t b2 = 0, e2 = 0;
        rc = copyRange(dst, dstOffset + begin, src, srcOffset + begin, end - begin, !backward, Progress(), b2, e2,
                       ignored);
    }
    if (rc == VE_OK)
        rc = dst.flush();
    if (rc != VE_OK)
        return rc;
    return cancelled ? VE_CANCELLED : VE_OK;
}

int shred(DiskImage &image, uint64_t offset, uint64_t length, int passes, const Progress &progress)
{
    if (passes != 3 && passes != 7 && passes != 35)
        return VE_EINVAL;
    if (!withinImage(image, offset, length))
        return VE_EINVAL;
    Buffer buffer(kCopyChunk);
    if (!buffer.data)
        return VE_ALLOC_MEMORY;

    const uint64_t total = length * uint64_t(passes);
    uint64_t done = 0;
    uint64_t seed = 0x9E3779B97F4A7C15ull ^ offset ^ length;
    for (int pass = 0; pass < passes; ++pass) {
        // Alternate random data and all-ones; the last pass leaves zeros.
        if (pass == passes - 1) {
            std::fill(buffer.data, buffer.data + buffer.size, uint8_t(0));
        } else if (pass % 2 == 1) {
            std::fill(buffer.data, buffer.data + buffer.size, uint8_t(0xFF));
        } else {
            auto *words = reinterpret_cast<uint64_t *>(buffer.data);
            for (size_t i = 0; i < buffer.size / 8; ++i) {
                seed ^= seed << 13;
                seed ^= seed >> 7;
                seed ^= seed << 17;
                words[i] = seed;
            }
        }
        for (uint64_t pos = 0; pos < length;) {
            const uint64_t n = std::min<uint64_t>(buffer.size, length - pos);
            int rc = image.write(offset + pos, buffer.data, n);
            if (rc != VE_OK)
                return rc;
            pos += n;
            done += n;
            if (progress && !progress(done, total)) {
                image.flush();
                return VE_CANCELLED;
            }
        }
        // Each pass must reach the disk: the page cache would otherwise merge the passes and
        // only the last one would ever be written.
        int rc = image.flush();
        if (rc != VE_OK)
            return rc;
    }
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
