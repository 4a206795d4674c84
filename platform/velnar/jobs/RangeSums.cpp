/*
 * Sums a range piece by piece as its bytes arrive. seen() passes on just the stretches no earlier
 * piece covers, take() cuts them by chunk, and add() merges each cut with its neighbours in
 * m_pieces, whose entries do not overlap. complete() fills the gaps between entries from the image
 * through the same take(), then copies the map out in order.
 */
#include "RangeSums.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Jobs.h"
#include "MoveSums.h"

#include <algorithm>
#include <iterator>

namespace velnar {
namespace jobs {

RangeSums::RangeSums(uint64_t length) : m_length(length), m_chunk(MoveSums::chunkFor(length)) {}

void RangeSums::seen(uint64_t at, const void *data, uint64_t count)
{
    if (at >= m_length)
        return;
    // Clamping count first keeps the addition from wrapping around when count is huge.
    const uint64_t end = at + std::min(count, m_length - at);
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (uint64_t pos = at; pos < end;) {
        // Just the entry before next can cover pos. With [0, 100) and [200, 300) held, a read of
        // [50, 250) skips to 100, sums [100, 200), then skips to 250.
        const auto next = m_pieces.upper_bound(pos);
        if (next != m_pieces.begin()) {
            const auto before = std::prev(next);
            const uint64_t beforeEnd = before->first + before->second.length;
            if (beforeEnd > pos) {
                pos = std::min(end, beforeEnd);
                continue;
            }
        }
        const uint64_t to = next == m_pieces.end() ? end : std::min(end, next->first);
        take(pos, bytes + (pos - at), to - pos);
        pos = to;
    }
}

void RangeSums::take(uint64_t at, const uint8_t *data, uint64_t count)
{
    std::vector<JournalSum> cut;
    MoveSums::add(cut, m_chunk, at, data, count, false);
    for (const JournalSum &piece : cut)
        add(piece);
}

void RangeSums::add(const JournalSum &piece)
{
    // MoveSums joins a piece to the one before it when both lie in one chunk.
    auto joined = [&](const JournalSum &a, const JournalSum &b) {
        std::vector<JournalSum> run{a};
        MoveSums::join(run, {b}, m_chunk);
        return run.front();
    };
    JournalSum run = piece;
    const auto next = m_pieces.lower_bound(piece.at);
    if (next != m_pieces.begin()) {
        const auto before = std::prev(next);
        // A piece starting on a multiple of m_chunk opens a new chunk, so it stays separate.
        if (before->first + before->second.length == run.at && run.at % m_chunk != 0) {
            run = joined(before->second, run);
            // Erasing from a std::map leaves other iterators valid, so next still holds below.
            m_pieces.erase(before);
        }
    }
    if (next != m_pieces.end() && run.at + run.length == next->first && next->first % m_chunk != 0) {
        run = joined(run, next->second);
        m_pieces.erase(next);
    }
    m_pieces.emplace(run.at, run);
}

int RangeSums::complete(DiskImage &image, uint64_t offset, std::vector<JournalSum> &sums)
{
    sums.clear();
    // Listed before any gap is filled, because take() changes m_pieces.
    std::vector<std::pair<uint64_t, uint64_t>> gaps;
    uint64_t reached = 0;
    for (const auto &p : m_pieces) {
        if (p.first > reached)
            gaps.push_back({reached, p.first});
        reached = p.first + p.second.length;
    }
    if (reached < m_length)
        gaps.push_back({reached, m_length});

    const std::vector<Extent> data = gaps.empty() ? std::vector<Extent>() : image.dataExtents(offset, m_length);
    std::vector<uint8_t> buffer;
    auto e = data.begin();
    for (const auto &gap : gaps) {
        for (uint64_t pos = gap.first; pos < gap.second;) {
            while (e != data.end() && e->offset + e->length - offset <= pos)
                ++e;
            const bool inData = e != data.end() && e->offset - offset <= pos;
            // With data at [4096, 8192) and a gap of [0, 10000), the steps end at 4096 (zeros),
            // 8192 (read) and 10000 (zeros).
            const uint64_t to = inData ? std::min(gap.second, e->offset + e->length - offset)
                                       : e == data.end() ? gap.second : std::min(gap.second, e->offset - offset);
            if (!inData) {
                take(pos, nullptr, to - pos); // zeros
                pos = to;
                continue;
            }
            // The buffer grows up to kCopyChunk and never shrinks, so n limits each read.
            buffer.resize(size_t(std::min<uint64_t>(kCopyChunk, std::max<uint64_t>(buffer.size(), to - pos))));
            const uint64_t n = std::min<uint64_t>(buffer.size(), to - pos);
            const int rc = image.read(offset + pos, buffer.data(), n);
            // Pieces summed so far stay in m_pieces, so another call reads just the rest.
            if (rc != VE_OK)
                return rc;
            take(pos, buffer.data(), n);
            pos += n;
        }
    }
    for (const auto &p : m_pieces)
        sums.push_back(p.second);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
