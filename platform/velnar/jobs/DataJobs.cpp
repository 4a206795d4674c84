// Moving and overwriting blocks of data: copyBlocks and shred.
#include "Jobs.h"

#include "EngineInterface.h"
#include "Journal.h"
#include "MoveSums.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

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
// sums, when given, gets the sums of the bytes as they are read (MoveSums::add, masked). With
// writeOut, each chunk written is sent on to the disk at once, without waiting for it.
int copyForward(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
                const std::vector<Segment> &segments, const Progress &progress, bool &cancelled,
                std::vector<JournalSum> *sums = nullptr, bool masked = false, bool writeOut = false)
{
    const uint64_t chunk = MoveSums::chunkFor(length);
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
            if (rc == VE_OK && sums)
                MoveSums::add(*sums, chunk, b, s.data ? buffer.data : nullptr, n, masked);
            if (rc == VE_OK)
                rc = s.data ? dst.write(dstOffset + b, buffer.data, n) : dst.punchHole(dstOffset + b, n);
            if (rc != VE_OK)
                return rc;
            if (writeOut && s.data)
                ::sync_file_range(dst.fd(), off_t(dstOffset + b), off_t(n), SYNC_FILE_RANGE_WRITE);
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

using Span = std::pair<uint64_t, uint64_t>;

// Within [from, to) of a step held whole in step (offsets into it), the smallest span of whole
// blocks outside which the step writes only what is there already: the byte it writes at r is
// the one at r + lookup. Zeros over zeros (free space, holes) lose nothing when a step is cut
// short, and need no copy in the journal. Empty when nothing changes.
Span changedSpan(const uint8_t *step, uint64_t from, uint64_t to, int64_t lookup)
{
    constexpr uint64_t kBlock = 4096;
    auto differs = [&](uint64_t b, uint64_t e) {
        return std::memcmp(step + b, step + uint64_t(int64_t(b) + lookup), e - b) != 0;
    };
    uint64_t first = from;
    while (first < to && !differs(first, std::min(to, first + kBlock)))
        first = std::min(to, first + kBlock);
    uint64_t last = to;
    while (last > first && !differs(std::max(first, last > kBlock ? last - kBlock : 0), last))
        last = std::max(first, last > kBlock ? last - kBlock : 0);
    return {first, last};
}

// A move of a range of one image to another place on it, in steps. No step overwrites a byte
// that is still to be moved unless the journal holds a copy of it, and before each step the
// journal durably records how far the move has come: a kill at any moment leaves enough to put
// the move back or finish it (resumeMove).
class ImageMove {
public:
    // segments: the source range's data and holes, taken before anything was reserved (a
    // reserved range may read as data afterwards); empty to take them now.
    // laneBackup: the backup of a section under way (the record's, for a repair).
    ImageMove(DiskImage &src, DiskImage &dst, Journal *journal, const JournalRecord &record,
              std::vector<Segment> segments = {}, std::vector<uint8_t> laneBackup = {})
        : m_src(src), m_dst(dst), m_journal(journal), m_rec(record), m_segments(std::move(segments)),
          m_laneBackup(std::move(laneBackup)), m_chunk(MoveSums::chunkFor(record.length))
    {
        m_rec.stepSums.clear(); // a step taken up again reads its bytes again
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
    // The range [a, a + n) counted from the moving edge, as an offset into the move.
    uint64_t fromEdge(uint64_t a, uint64_t n) const { return backward() ? m_rec.length - a - n : a; }
    // Starts the next section of a move going in lanes, taking its far blocks while they are
    // still there; then runSection.
    int beginSection(const Progress &progress);
    // Runs the section under way (m_rec.sectionLength) to its end: a section's lanes are only
    // moved back once they are whole again, so a stop is taken after it.
    int runSection(const Progress &progress);
    int writeFarBlock(uint64_t b, const uint8_t *bytes, uint64_t n);
    // Puts the far blocks of a section whose first step is not done back where they were.
    int restoreFarBlocks();
    // The sums of bytes [x, x+n) of the move, read by the step under way (data null: a hole).
    // A repair's record holds the sums of all it moves already.
    void note(uint64_t x, const uint8_t *data, uint64_t n)
    {
        if (!m_rec.repair)
            MoveSums::add(m_step, m_chunk, x, data, n, m_rec.hiddenSector != 0);
    }
    // The step under way is on the disk: its sums join the record's.
    void stepDone()
    {
        MoveSums::join(m_rec.sums, m_step, m_chunk);
        m_step.clear();
    }

    DiskImage &m_src;
    DiskImage &m_dst;
    Journal *m_journal;
    JournalRecord m_rec;
    std::vector<Segment> m_segments;
    bool m_stop = false;
    // The not-yet-moved bytes the step under way overwrites, kept until the step is done.
    uint64_t m_backupAt = 0, m_backupLength = 0;
    const uint8_t *m_backup = nullptr;
    std::vector<uint8_t> m_laneBackup;
    uint64_t m_chunk;
    std::vector<JournalSum> m_step;
    // The sums of the first blocks of a section's lanes, read before its first step.
    std::vector<JournalSum> m_firsts;
};

// A shift from kLaneShift up to a chunk moves in sections of lanes (JournalRecord): each step
// moves a shift-long block of every lane, so a sync and a record cost one step for all of
// them, and the backup holds a block per lane rather than most of the bytes. A lane of
// kLaneSteps blocks keeps a section near a GiB: a stop waits for no more than that.
constexpr uint64_t kLaneShift = uint64_t(256) << 10;
constexpr uint64_t kLaneSteps = 32;

// Lane length and section length for a move of length bytes by shift.
void laneGeometry(uint64_t length, uint64_t shift, uint64_t &laneLength, uint64_t &sectionLength)
{
    uint64_t steps = 2;
    while (steps < kLaneSteps && steps * steps * shift < length)
        ++steps;
    laneLength = steps * shift;
    sectionLength = (Journal::kBackupBytes / shift + 1) * laneLength;
}

int ImageMove::run(const Progress &progress, bool &cancelled)
{
    cancelled = false;
    const uint64_t length = m_rec.length, shift = this->shift();
    if (shift >= kLaneShift && shift < kCopyChunk) {
        // A repair may find a section under way.
        int rc = m_rec.sectionLength ? runSection(progress) : VE_OK;
        while (rc == VE_OK && !m_stop && m_rec.done < length)
            rc = beginSection(progress);
        if (rc != VE_OK)
            return rc;
        // A stop during the last section still puts the move back, as it asked.
        if (m_stop) {
            cancelled = true;
            return m_dst.flush();
        }
        return VE_OK; // the last section's record says the move is done
    }
    // A step no longer than the shift overwrites only bytes already moved. A shift below a
    // quarter MiB would make those steps tiny, and lanes of them too many: such a move goes in
    // steps as long as the journal's backup area, each read whole before it is written, and the
    // part of its own bytes it overwrites is kept in the journal. That writes most bytes twice,
    // which still costs less than a sync per shift's length.
    const bool small = shift < kLaneShift;
    const uint64_t stepLength = small ? Journal::kBackupBytes : std::min(shift, kMoveBlock);
    Buffer buffer(small ? size_t(std::min(stepLength, length)) : 0);
    if (!buffer.data)
        return VE_ALLOC_MEMORY;
    while (m_rec.done < length) {
        const uint64_t n = std::min(stepLength, length - m_rec.done);
        const uint64_t b = backward() ? length - m_rec.done - n : m_rec.done;
        const uint64_t e = b + n;
        m_backupLength = 0;
        m_step.clear();
        if (small) {
            int rc = m_src.read(m_rec.src + b, buffer.data, n);
            if (rc != VE_OK)
                return rc;
            note(b, buffer.data, n);
            // The destination of [b, e) covers [b + shift, e + shift) going right and
            // [b - shift, e - shift) going left; inside [b, e) lies the part still needed.
            const uint64_t from = backward() ? std::min(e, b + shift) : b;
            const uint64_t to = backward() ? e : (e > b + shift ? e - shift : b);
            const Span kept = changedSpan(buffer.data, from - b, to - b, backward() ? -int64_t(shift) : int64_t(shift));
            m_backupAt = m_rec.src + b + kept.first;
            m_backupLength = kept.second - kept.first;
            m_backup = buffer.data + kept.first;
        }
        if (m_journal) {
            // What the record calls done must be on the disk before the record is.
            int rc = m_dst.flush();
            if (rc == VE_OK) {
                // A step that keeps a backup is proven by its bytes too: a repair writes the
                // backup back only where the image holds them as they were or as they go.
                m_rec.backupAt = m_backupAt;
                JournalRecord record = m_rec;
                record.stepSums = m_step;
                rc = m_journal->write(record, m_backup, m_backupLength);
            }
            if (rc != VE_OK)
                return rc;
        }
        {
            // Ask for the next step's bytes while this one is written: going right each step
            // jumps back, where the kernel's read-ahead does not follow, and going left its
            // read-ahead is far shorter than a step. This step writes none of them.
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
        stepDone();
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
            if (!s.data) {
                if (!whole)
                    note(b + u, nullptr, v - u);
                rc = m_dst.punchHole(m_rec.dst + b + u, v - u);
            } else if (whole) {
                rc = m_dst.write(m_rec.dst + b + u, whole + u, v - u);
            } else if ((rc = m_src.read(m_rec.src + b + u, buffer, v - u)) == VE_OK) {
                note(b + u, buffer, v - u);
                rc = m_dst.write(m_rec.dst + b + u, buffer, v - u);
            }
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

int ImageMove::beginSection(const Progress &progress)
{
    const uint64_t shift = this->shift();
    uint64_t laneLength = 0, sectionLength = 0;
    laneGeometry(m_rec.length, shift, laneLength, sectionLength);
    sectionLength = std::min(sectionLength, m_rec.length - m_rec.done);
    const uint64_t lanes = (sectionLength + laneLength - 1) / laneLength;
    std::vector<uint8_t> backup;
    try {
        backup.assign(size_t((lanes - 1) * shift), 0);
    } catch (const std::bad_alloc &) {
        return VE_ALLOC_MEMORY;
    }
    for (uint64_t i = 0; i + 1 < lanes; ++i) {
        const uint64_t far = m_rec.done + (i + 1) * laneLength - shift;
        const int rc = m_src.read(m_rec.src + fromEdge(far, shift), backup.data() + i * shift, shift);
        if (rc != VE_OK)
            return rc;
    }
    // The section's first step puts the first block of each lane but the first over the far
    // block of the lane before: their sums tell a repair which of the two a far block holds.
    // (The step reads them again from the page cache.)
    m_firsts.clear();
    if (!m_rec.repair && lanes > 1) {
        Buffer first{size_t(shift)};
        if (!first.data)
            return VE_ALLOC_MEMORY;
        for (uint64_t i = 1; i < lanes; ++i) {
            const uint64_t n = std::min(shift, sectionLength - i * laneLength);
            const uint64_t b = fromEdge(m_rec.done + i * laneLength, n);
            const int rc = m_src.read(m_rec.src + b, first.data, n);
            if (rc != VE_OK)
                return rc;
            MoveSums::add(m_firsts, m_chunk, b, first.data, n, m_rec.hiddenSector != 0);
        }
    }
    // Only a whole backup makes a section: a repair relies on it.
    m_laneBackup.swap(backup);
    m_rec.laneLength = laneLength;
    m_rec.sectionLength = sectionLength;
    m_rec.laneDone = 0;
    m_rec.backupAt = 0;
    return runSection(progress);
}

int ImageMove::runSection(const Progress &progress)
{
    const uint64_t shift = this->shift(), laneLength = m_rec.laneLength, section = m_rec.sectionLength;
    const uint64_t lanes = (section + laneLength - 1) / laneLength;
    if (m_laneBackup.size() != (lanes - 1) * shift)
        return VE_EINVAL;
    int rc = m_dst.flush();
    if (rc != VE_OK)
        return rc;
    if (m_journal) {
        // Into both slots, so that each step's record keeps it without writing it again.
        JournalRecord record = m_rec;
        record.stepSums = m_firsts;
        for (int copy = 0; copy < 2 && rc == VE_OK; ++copy)
            rc = m_journal->write(record, m_laneBackup.data(), m_laneBackup.size());
        if (rc != VE_OK)
            return rc;
    }
    Buffer block{size_t(shift)};
    if (!block.data)
        return VE_ALLOC_MEMORY;
    auto laneLengthOf = [&](uint64_t i) { return std::min(laneLength, section - i * laneLength); };
    // The step's block of lane i from the edge: [a, a + n), n 0 once the lane is done.
    auto blockOf = [&](uint64_t i, uint64_t from, uint64_t &a, uint64_t &n) {
        const uint64_t own = laneLengthOf(i);
        a = m_rec.done + i * laneLength + from;
        n = from < own ? std::min(shift, own - from) : 0;
    };
    // The first lane is the longest: once it is done, all are.
    const uint64_t longest = laneLengthOf(0);
    const uint64_t movedBefore = m_rec.done;
    while (m_rec.laneDone < longest) {
        const uint64_t from = m_rec.laneDone;
        m_step.clear();
        // A lane's last block, but for the last lane's, was overwritten by the next lane's first
        // step: it comes from the backup.
        auto fromBackup = [&](uint64_t i) { return i + 1 < lanes && from + shift == laneLength; };
        // The next step's blocks, read while this one is written; it writes none of them.
        for (uint64_t i = 0; i < lanes; ++i) {
            uint64_t a = 0, n = 0;
            blockOf(i, from + shift, a, n);
            if (n)
                ::posix_fadvise(m_src.fd(), off_t(m_rec.src + fromEdge(a, n)), off_t(n), POSIX_FADV_WILLNEED);
        }
        // Lane by lane: a lane's block goes where the lane's last one was, or (its first) to the
        // far block of the lane before, which that lane reads from the backup. No block this step
        // reads is written by it.
        for (uint64_t i = 0; i < lanes; ++i) {
            uint64_t a = 0, n = 0;
            blockOf(i, from, a, n);
            if (!n)
                continue;
            const uint64_t b = fromEdge(a, n);
            if (fromBackup(i)) {
                note(b, m_laneBackup.data() + i * shift, n);
                rc = writeFarBlock(b, m_laneBackup.data() + i * shift, n);
            } else if ((rc = m_src.read(m_rec.src + b, block.data, n)) == VE_OK) {
                note(b, block.data, n);
                rc = step(b, b + n, block.data, [](uint64_t) {});
            }
            if (rc != VE_OK)
                return rc;
        }
        // What the record calls done must be on the disk before the record is.
        if ((rc = m_dst.flush()) != VE_OK)
            return rc;
        stepDone();
        m_rec.laneDone = std::min(longest, from + shift);
        if (m_journal && (rc = m_journal->writeKeepingBackup(m_rec)) != VE_OK)
            return rc;
        uint64_t moved = 0;
        for (uint64_t i = 0; i < lanes; ++i)
            moved += std::min(m_rec.laneDone, laneLengthOf(i));
        if (progress && !progress(movedBefore + moved, m_rec.length))
            m_stop = true;
    }
    // The section's bytes are all one shift towards the edge: they count as done.
    m_rec.done += section;
    m_rec.sectionLength = m_rec.laneLength = m_rec.laneDone = 0;
    m_laneBackup.clear();
    return m_journal ? m_journal->write(m_rec) : VE_OK;
}

int ImageMove::restoreFarBlocks()
{
    const uint64_t shift = this->shift();
    const uint64_t lanes = (m_rec.sectionLength + m_rec.laneLength - 1) / m_rec.laneLength;
    if (m_laneBackup.size() != (lanes - 1) * shift)
        return VE_EINVAL;
    for (uint64_t i = 0; i + 1 < lanes; ++i) {
        const uint64_t far = m_rec.done + (i + 1) * m_rec.laneLength - shift;
        const int rc = m_dst.write(m_rec.src + fromEdge(far, shift), m_laneBackup.data() + i * shift, shift);
        if (rc != VE_OK)
            return rc;
    }
    m_rec.sectionLength = m_rec.laneLength = m_rec.laneDone = 0;
    m_laneBackup.clear();
    return m_dst.flush();
}

// Writes a far block back from the backup: its zeros as a hole (what it held may have been
// one; the image's map of the place tells of what the next lane left there).
int ImageMove::writeFarBlock(uint64_t b, const uint8_t *bytes, uint64_t n)
{
    constexpr uint64_t kBlock = 4096;
    auto zeros = [&](uint64_t u, uint64_t v) {
        return std::all_of(bytes + u, bytes + v, [](uint8_t c) { return c == 0; });
    };
    for (uint64_t u = 0; u < n;) {
        const bool hole = zeros(u, std::min(n, u + kBlock));
        uint64_t v = std::min(n, u + kBlock);
        while (v < n && zeros(v, std::min(n, v + kBlock)) == hole)
            v = std::min(n, v + kBlock);
        const int rc = hole ? m_dst.punchHole(m_rec.dst + b + u, v - u) : m_dst.write(m_rec.dst + b + u, bytes + u, v - u);
        if (rc != VE_OK)
            return rc;
        u = v;
    }
    return VE_OK;
}

int ImageMove::putBack()
{
    // Half a section is put back by finishing it: its lanes are no run of moved bytes yet. One
    // whose first step is not done has moved nothing: that step overwrote no more than its far
    // blocks, which go back from the backup.
    if (m_rec.sectionLength) {
        const int rc = m_rec.laneDone ? runSection(Progress()) : restoreFarBlocks();
        if (rc != VE_OK)
            return rc;
    }
    // Nothing moved (the first step failed before its data): no repair, whose empty record
    // could prove nothing and would be set aside.
    if (m_rec.done == 0)
        return VE_OK;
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
    // It moves back bytes the move summed: their sums, counted from where it begins.
    back.sums.clear();
    for (const JournalSum &sum : m_rec.sums) {
        if (sum.at >= skip && sum.at + sum.length <= skip + m_rec.done) {
            back.sums.push_back(sum);
            back.sums.back().at -= skip;
        }
    }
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

namespace {

// Space first: a full host file system stops the copy before anything is overwritten.
int reserveSegments(DiskImage &dst, uint64_t dstOffset, const std::vector<Segment> &segments)
{
    int rc = VE_OK;
    for (const Segment &s : segments)
        if (s.data && (rc = dst.reserve(dstOffset + s.begin, s.end - s.begin)) != VE_OK)
            return rc;
    return rc;
}

bool overlaps(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length)
{
    return sameFile(src, dst) && srcOffset < dstOffset + length && dstOffset < srcOffset + length;
}

} // namespace

int copySummed(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, std::vector<JournalSum> &sums, bool masked)
{
    sums.clear();
    if (!withinImage(src, srcOffset, length) || !withinImage(dst, dstOffset, length) || length == 0
        || overlaps(src, srcOffset, dst, dstOffset, length))
        return VE_EINVAL;
    const std::vector<Segment> segments = segmentsOf(src, srcOffset, length);
    int rc = reserveSegments(dst, dstOffset, segments);
    bool cancelled = false;
    if (rc == VE_OK)
        rc = copyForward(src, srcOffset, dst, dstOffset, length, segments, progress, cancelled, &sums, masked);
    if (rc == VE_OK)
        rc = dst.flush();
    if (rc != VE_OK || cancelled)
        sums.clear();
    return rc != VE_OK ? rc : cancelled ? VE_CANCELLED : VE_OK;
}

int writeBackFile(DiskImage &file, DiskImage &image, uint64_t offset, uint64_t length)
{
    if (!withinImage(file, 0, length) || !withinImage(image, offset, length) || length == 0
        || overlaps(file, 0, image, offset, length))
        return VE_EINVAL;
    const std::vector<Segment> segments = segmentsOf(file, 0, length);
    int rc = reserveSegments(image, offset, segments);
    bool cancelled = false;
    if (rc == VE_OK)
        rc = copyForward(file, 0, image, offset, length, segments, Progress(), cancelled, nullptr, false, true);
    return rc == VE_OK ? image.flush() : rc;
}

int copyBlocks(DiskImage &src, uint64_t srcOffset, DiskImage &dst, uint64_t dstOffset, uint64_t length,
               const Progress &progress, Journal *journal, uint64_t hiddenSector)
{
    if (!withinImage(src, srcOffset, length) || !withinImage(dst, dstOffset, length))
        return VE_EINVAL;
    if (length == 0 || (sameFile(src, dst) && srcOffset == dstOffset))
        return VE_OK;
    const std::vector<Segment> segments = segmentsOf(src, srcOffset, length);
    int rc = reserveSegments(dst, dstOffset, segments);
    if (rc != VE_OK)
        return rc;
    bool cancelled = false;
    if (!overlaps(src, srcOffset, dst, dstOffset, length)) {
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

std::string laneFault(const JournalRecord &r, uint64_t backupBytes)
{
    if (!r.sectionLength)
        return r.laneLength || r.laneDone ? "it names lanes without a section" : std::string();
    const uint64_t shift = r.dst > r.src ? r.dst - r.src : r.src - r.dst;
    if (shift < kLaneShift || shift >= kCopyChunk || r.laneLength % shift != 0 || r.laneLength / shift < 2
        || r.laneLength / shift > kLaneSteps)
        return "its lanes are not of a move that goes in lanes";
    // Steps go by the shift, up to the first lane's end (the longest lane's).
    const uint64_t longest = std::min(r.laneLength, r.sectionLength);
    if (r.done > r.length || r.sectionLength > r.length - r.done || r.laneDone > longest
        || (r.laneDone % shift != 0 && r.laneDone != longest))
        return "its section lies outside its move";
    const uint64_t lanes = (r.sectionLength + r.laneLength - 1) / r.laneLength;
    if (lanes - 1 > Journal::kBackupBytes / shift || backupBytes != (lanes - 1) * shift)
        return "the bytes it keeps are not its lanes' far blocks";
    return std::string();
}

int resumeMove(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup, Journal &journal)
{
    if (record.kind != JournalRecord::Move || !withinImage(image, record.src, record.length)
        || !withinImage(image, record.dst, record.length) || record.done > record.length)
        return VE_EINVAL;
    int rc = VE_OK;
    if (!(record.repair && record.done == record.length)) {
        // The step under way may have overwritten these before they were moved (a section's
        // are its lanes' far blocks, which it writes itself).
        if (!record.sectionLength && !backup.empty()
            && (rc = image.write(record.backupAt, backup.data(), backup.size())) != VE_OK)
            return rc;
        ImageMove move(image, image, &journal, record, {}, record.sectionLength ? backup : std::vector<uint8_t>());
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
