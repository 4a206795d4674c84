// Moving and overwriting blocks of data: copyBlocks and shred.
#include "Jobs.h"

#include "EngineInterface.h"
#include "Journal.h"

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

// The most one step of a move takes: the journal records one step at a time, and a stop is taken
// at the end of a step.
constexpr uint64_t kMoveBlock = uint64_t(256) << 20;

struct Buffer {
    explicit Buffer(size_t n) : data(static_cast<uint8_t *>(::operator new(n, std::nothrow))), size(n) {}
    ~Buffer() { ::operator delete(data); }
    uint8_t *data;
    size_t size;
};

// Copies between ranges that do not overlap, front to back, where the kernel reads ahead.
// Returns with cancelled set after the chunk during which a stop was asked for.
int copyForward(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
                const std::vector<Segment> &segments, const Progress &progress, bool &cancelled)
{
    Buffer buffer(kCopyChunk);
    if (!buffer.data)
        return VE_ALLOC_MEMORY;
    cancelled = false;
    uint64_t done = 0;
    for (const Segment &s : segments) {
        for (uint64_t b = s.begin; b < s.end;) {
            const uint64_t e = s.data ? std::min<uint64_t>(s.end, b + kCopyChunk) : s.end;
            const uint64_t n = e - b;
            int rc = s.data ? src.read(srcOffset + b, buffer.data, n) : VE_OK;
            if (rc == VE_OK)
                rc = s.data ? dst.write(dstOffset + b, buffer.data, n) : dst.punchHole(dstOffset + b, n);
            if (rc != VE_OK)
                return rc;
            done += n;
            if (progress && !progress(done, length)) {
                cancelled = true;
                return VE_OK;
            }
            b = e;
        }
    }
    return VE_OK;
}

// A move of a range of one image to another place on it, in steps. No step overwrites a byte
// that is still to be moved unless the journal holds a copy of it, and before each step the
// journal durably records how far the move has come: a kill at any moment leaves enough to put
// the move back or finish it (resumeMove).
class ImageMove {
public:
    // segments: the source range's data and holes, taken before anything was reserved (a
    // reserved range may read as data afterwards); empty to take them now.
    ImageMove(DiskImage &src, DiskImage &dst, Journal *journal, const JournalRecord &record,
              std::vector<Segment> segments = {})
        : m_src(src), m_dst(dst), m_journal(journal), m_rec(record), m_segments(std::move(segments))
    {
        if (m_segments.empty())
            m_segments = segmentsOf(m_src, m_rec.src, m_rec.length);
    }

    // Runs from m_rec.done to the end; with a progress, a stop asked for ends the run after
    // the step under way (cancelled set). On an error, the bytes the step under way overwrote
    // before they were moved are put back before returning.
    int run(const Progress &progress, bool &cancelled);
    // Moves what was done back to where it came from: the repair of a stopped or failed move.
    int putBack();

private:
    bool backward() const { return m_rec.dst > m_rec.src; }
    uint64_t shift() const { return backward() ? m_rec.dst - m_rec.src : m_rec.src - m_rec.dst; }
    int step(uint64_t b, uint64_t e, uint8_t *buffer, const std::function<void(uint64_t)> &partly);

    DiskImage &m_src;
    DiskImage &m_dst;
    Journal *m_journal;
    JournalRecord m_rec;
    std::vector<Segment> m_segments;
    bool m_stop = false;
    // The not-yet-moved bytes the step under way overwrites, kept until the step is done.
    uint64_t m_backupAt = 0, m_backupLength = 0;
    const uint8_t *m_backup = nullptr;
};

int ImageMove::run(const Progress &progress, bool &cancelled)
{
    cancelled = false;
    const uint64_t length = m_rec.length, shift = this->shift();
    // A step no longer than the shift overwrites only bytes already moved. A shift below a chunk
    // would make the steps (and their records) tiny: such a move goes a chunk at a time, each
    // read whole before it is written, and the part of its own bytes it overwrites is kept in
    // the journal.
    const bool small = shift < kCopyChunk;
    const uint64_t stepLength = small ? kCopyChunk : std::min(shift, kMoveBlock);
    Buffer buffer(kCopyChunk);
    if (!buffer.data)
        return VE_ALLOC_MEMORY;
    while (m_rec.done < length) {
        const uint64_t n = std::min(stepLength, length - m_rec.done);
        const uint64_t b = backward() ? length - m_rec.done - n : m_rec.done;
        const uint64_t e = b + n;
        m_backupLength = 0;
        if (small) {
            int rc = m_src.read(m_rec.src + b, buffer.data, n);
            if (rc != VE_OK)
                return rc;
            // The destination of [b, e) covers [b + shift, e + shift) going right and
            // [b - shift, e - shift) going left; inside [b, e) lies the part still needed.
            const uint64_t from = backward() ? std::min(e, b + shift) : b;
            const uint64_t to = backward() ? e : (e > b + shift ? e - shift : b);
            m_backupAt = m_rec.src + from;
            m_backupLength = to - from;
            m_backup = buffer.data + (from - b);
        }
        if (m_journal) {
            // What the record calls done must be on the disk before the record is.
            int rc = m_dst.flush();
            if (rc == VE_OK) {
                m_rec.backupAt = m_backupAt;
                rc = m_journal->write(m_rec, m_backup, m_backupLength);
            }
            if (rc != VE_OK)
                return rc;
        }
        if (!small) {
            // Ask for the next step's bytes while this one is written: going right each step
            // jumps back, where the kernel's read-ahead does not follow, and going left its
            // read-ahead is far shorter than a step.
            const uint64_t from = backward() ? (b > stepLength ? b - stepLength : 0) : e;
            const uint64_t to = backward() ? b : std::min(length, e + stepLength);
            if (to > from)
                ::posix_fadvise(m_src.fd(), off_t(m_rec.src + from), off_t(to - from), POSIX_FADV_WILLNEED);
        }
        // Progress goes on chunk by chunk; a stop asked for meanwhile is taken after the step.
        const uint64_t before = m_rec.done;
        auto partly = [&](uint64_t bytes) {
            if (progress && bytes < n && !progress(before + bytes, length))
                m_stop = true;
        };
        int rc = step(b, e, small ? buffer.data : nullptr, partly);
        if (rc != VE_OK) {
            // Half a step: what it overwrote before it was moved comes back from memory.
            if (m_backupLength)
                m_dst.write(m_backupAt, m_backup, m_backupLength);
            return rc;
        }
        m_rec.done += n;
        m_backupLength = 0;
        if (m_stop || (progress && !progress(m_rec.done, length))) {
            cancelled = true;
            return m_dst.flush();
        }
    }
    int rc = m_dst.flush();
    if (rc == VE_OK && m_journal) {
        // Done, and the last step's copy of bytes is no longer needed.
        m_rec.backupAt = 0;
        rc = m_journal->write(m_rec);
    }
    return rc;
}

int ImageMove::step(uint64_t b, uint64_t e, uint8_t *whole, const std::function<void(uint64_t)> &partly)
{
    Buffer own(whole ? 0 : kCopyChunk);
    uint8_t *buffer = whole ? whole : own.data;
    if (!buffer)
        return VE_ALLOC_MEMORY;
    auto first = std::partition_point(m_segments.begin(), m_segments.end(), [&](const Segment &g) { return g.end <= b; });
    for (auto it = first; it != m_segments.end() && it->begin < e; ++it) {
        const Segment s{std::max(it->begin, b) - b, std::min(it->end, e) - b, it->data};
        // A whole step is already in memory; a longer one overwrites nothing of its own, so its
        // chunks may go front to back, where the kernel reads ahead.
        for (uint64_t u = s.begin; u < s.end;) {
            const uint64_t v = s.data && !whole ? std::min<uint64_t>(s.end, u + kCopyChunk) : s.end;
            int rc = VE_OK;
            if (!s.data)
                rc = m_dst.punchHole(m_rec.dst + b + u, v - u);
            else if (whole)
                rc = m_dst.write(m_rec.dst + b + u, whole + u, v - u);
            else if ((rc = m_src.read(m_rec.src + b + u, buffer, v - u)) == VE_OK)
                rc = m_dst.write(m_rec.dst + b + u, buffer, v - u);
            if (rc != VE_OK)
                return rc;
            // Start writing it out now: the flush before the next record then has little left
            // to wait for, and the disk never idles while a step's writes pile up in memory.
            if (s.data)
                ::sync_file_range(m_dst.fd(), off_t(m_rec.dst + b + u), off_t(v - u), SYNC_FILE_RANGE_WRITE);
            partly(v);
            u = v;
        }
    }
    return VE_OK;
}

int ImageMove::putBack()
{
    // The moved part now sits at the destination, one piece at the moving edge: moving it back
    // is a move of its own, journalled as a repair so that a kill during it is finished later.
    JournalRecord back = m_rec;
    back.repair = true;
    back.length = m_rec.done;
    back.done = 0;
    back.backupAt = 0;
    const uint64_t skip = backward() ? m_rec.length - m_rec.done : 0;
    back.src = m_rec.dst + skip;
    back.dst = m_rec.src + skip;
    ImageMove move(m_dst, m_dst, m_journal, back);
    bool ignored = false;
    return move.run(Progress(), ignored);
}

} // namespace

int reserveCopy(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length)
{
    for (const Extent &e : src.dataExtents(srcOffset, length)) {
        int rc = dst.reserve(dstOffset + (e.offset - srcOffset), e.length);
        if (rc != VE_OK)
            return rc;
    }
    return VE_OK;
}

int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, Journal *journal, uint64_t hiddenSector)
{
    if (!withinImage(src, srcOffset, length) || !withinImage(dst, dstOffset, length))
        return VE_EINVAL;
    const bool same = sameFile(src, dst);
    if (length == 0 || (same && srcOffset == dstOffset))
        return VE_OK;
    const std::vector<Segment> segments = segmentsOf(src, srcOffset, length);
    // Space first: a full host file system stops the copy before anything is overwritten.
    int rc = VE_OK;
    for (const Segment &s : segments)
        if (s.data && (rc = dst.reserve(dstOffset + s.begin, s.end - s.begin)) != VE_OK)
            return rc;
    const bool overlap = same && srcOffset < dstOffset + length && dstOffset < srcOffset + length;
    bool cancelled = false;
    if (!overlap) {
        // The source is never overwritten: a stop or an error leaves it whole.
        rc = copyForward(src, srcOffset, dst, dstOffset, length, segments, progress, cancelled);
    } else {
        if (journal && (rc = journal->open()) != VE_OK)
            return rc;
        JournalRecord record;
        record.kind = JournalRecord::Move;
        record.src = srcOffset;
        record.dst = dstOffset;
        record.length = length;
        record.hiddenSector = hiddenSector;
        ImageMove move(src, dst, journal, record, segments);
        rc = move.run(progress, cancelled);
        // Half a move is neither the old place nor the new one: a stop or a failure puts back
        // what was moved, taking about as long as it took. When that fails as well, the
        // journal's record lets the next start finish the repair.
        if (rc != VE_OK || cancelled) {
            const int backRc = move.putBack();
            if (rc == VE_OK)
                rc = backRc;
        }
    }
    if (rc == VE_OK)
        rc = dst.flush();
    if (rc != VE_OK)
        return rc;
    return cancelled ? VE_CANCELLED : VE_OK;
}

int resumeMove(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup, Journal &journal)
{
    if (record.kind != JournalRecord::Move || !withinImage(image, record.src, record.length)
        || !withinImage(image, record.dst, record.length) || record.done > record.length)
        return VE_EINVAL;
    int rc = VE_OK;
    if (!(record.repair && record.done == record.length)) {
        // The step under way may have overwritten these before they were moved.
        if (!backup.empty() && (rc = image.write(record.backupAt, backup.data(), backup.size())) != VE_OK)
            return rc;
        ImageMove move(image, image, &journal, record);
        bool ignored = false;
        rc = record.repair ? move.run(Progress(), ignored) : move.putBack();
    }
    // The data is where the table says again: the table sectors the move overwrote go back, and
    // the boot sector, which went back to where it tells of the new place, with every copy of it
    // the partition's own length holds.
    for (size_t i = 0; rc == VE_OK && i < record.sectors.size(); ++i)
        rc = image.writeSectors(record.sectors[i].first, record.sectors[i].second.data(), 1);
    if (rc == VE_OK && record.hiddenSector)
        rc = setHiddenSectors(image, record.hiddenSector * kSectorSize, record.hiddenSector, record.partLength);
    if (rc == VE_OK)
        rc = image.flush();
    return rc;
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
