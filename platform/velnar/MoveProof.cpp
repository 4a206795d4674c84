#include "MoveProof.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Journal.h"
#include "MoveSums.h"

#include <algorithm>
#include <cstring>

namespace velnar {

namespace {

constexpr uint64_t kSector = 512;
constexpr uint64_t kReadBytes = uint64_t(1) << 20;

std::string sectors(uint64_t bytes)
{
    return std::to_string(bytes / kSector);
}

} // namespace

MoveProof::MoveProof(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup)
    : m_image(image), m_rec(record), m_backup(backup), m_right(record.dst > record.src)
{
    const JournalRecord &r = m_rec;
    place(0, r.done, Where::Dst);
    uint64_t reached = r.done;
    if (r.sectionLength && r.laneLength) {
        const uint64_t shift = m_right ? r.dst - r.src : r.src - r.dst;
        const uint64_t lanes = (r.sectionLength + r.laneLength - 1) / r.laneLength;
        for (uint64_t i = 0; i < lanes; ++i) {
            const uint64_t base = r.done + i * r.laneLength;
            const uint64_t length = std::min(r.laneLength, r.sectionLength - i * r.laneLength);
            const uint64_t moved = std::min(r.laneDone, length);
            // A lane's far block waits in the backup until the lane moves it, last.
            const uint64_t far = i + 1 < lanes && moved < length ? shift : 0;
            place(base, base + moved, Where::Dst);
            place(base + moved, base + length - far, Where::Src);
            place(base + length - far, base + length, Where::Backup, i * shift);
        }
        reached += r.sectionLength;
    }
    place(reached, r.length, Where::Src);
    std::sort(m_places.begin(), m_places.end(), [](const Place &a, const Place &b) { return a.from < b.from; });
}

void MoveProof::place(uint64_t a, uint64_t b, Where where, uint64_t into)
{
    if (b <= a)
        return;
    const uint64_t from = m_right ? m_rec.length - b : a;
    m_places.push_back({from, from + (b - a), where, into});
}

bool MoveProof::read(uint64_t x, uint8_t *out, uint64_t n)
{
    for (const Place &p : m_places) {
        if (p.to <= x || p.from >= x + n)
            continue;
        const uint64_t from = std::max(p.from, x), to = std::min(p.to, x + n);
        uint8_t *into = out + (from - x);
        switch (p.where) {
        case Where::Dst:
            if (m_image.read(m_rec.dst + from, into, to - from) != VE_OK)
                return false;
            break;
        case Where::Backup:
            if (p.into + (to - p.from) > m_backup.size())
                return false;
            std::memcpy(into, m_backup.data() + p.into + (from - p.from), to - from);
            break;
        case Where::Src: {
            if (m_image.read(m_rec.src + from, into, to - from) != VE_OK)
                return false;
            // A step that keeps a backup may have overwritten these: they are in the backup.
            if (m_rec.sectionLength || m_backup.empty())
                break;
            const uint64_t at = m_rec.src + from, end = m_rec.src + to;
            const uint64_t keptFrom = std::max(at, m_rec.backupAt), keptTo = std::min(end, m_rec.backupAt + m_backup.size());
            if (keptFrom < keptTo)
                std::memcpy(into + (keptFrom - at), m_backup.data() + (keptFrom - m_rec.backupAt), keptTo - keptFrom);
            break;
        }
        }
    }
    return true;
}

uint64_t MoveProof::reach(uint64_t from) const
{
    // The two lists each cover runs of their own; a gap in one may lie in the other.
    for (uint64_t at = from;;) {
        uint64_t next = at;
        for (const auto *list : {&m_rec.sums, &m_rec.stepSums})
            for (const JournalSum &s : *list)
                if (s.at <= at && s.at + s.length > at)
                    next = std::max(next, s.at + s.length);
        if (next == at)
            return at;
        at = next;
    }
}

std::string MoveProof::checkSums(const std::vector<JournalSum> &sums)
{
    std::vector<uint8_t> buffer;
    for (const JournalSum &s : sums) {
        uint32_t crc = 0;
        for (uint64_t at = s.at; at < s.at + s.length;) {
            const uint64_t n = std::min(kReadBytes, s.at + s.length - at);
            buffer.resize(size_t(n));
            if (!read(at, buffer.data(), n))
                return "the bytes it moves cannot be read from sector " + sectors(m_rec.src + at);
            crc = MoveSums::extend(crc, buffer.data(), n, m_rec.hiddenSector != 0);
            at += n;
        }
        if (crc != s.crc)
            return "the image does not hold the bytes it moves from sector " + sectors(m_rec.src + s.at) + " (now "
                + sectors(m_rec.dst + s.at) + ") where it says";
    }
    return std::string();
}

std::string MoveProof::checkOverwritten(uint64_t at, uint64_t length, const uint8_t *before)
{
    const std::string why = "the bytes its step was overwriting at sector " + sectors(at)
        + " are neither as they were nor as the step leaves them";
    if (at < m_rec.dst)
        return why;
    // A sector that is no longer as it was holds the move's bytes at x, which its sums prove.
    const uint64_t x0 = at - m_rec.dst;
    uint64_t proven = x0;
    std::vector<uint8_t> now, after;
    for (uint64_t done = 0; done < length;) {
        const uint64_t n = std::min(kReadBytes, length - done);
        now.resize(size_t(n));
        if (m_image.read(at + done, now.data(), n) != VE_OK)
            return why;
        after.clear();
        for (uint64_t s = 0; s < n; s += kSector) {
            const uint64_t k = std::min(kSector, n - s), x = x0 + done + s;
            if (std::memcmp(now.data() + s, before + done + s, k) == 0)
                continue;
            if (x + k > proven && (proven = reach(x)) < x + k)
                return why;
            if (after.empty()) {
                after.resize(size_t(n));
                const uint64_t readable = std::min(n, m_rec.length - std::min(m_rec.length, x0 + done));
                if (!read(x0 + done, after.data(), readable))
                    return why;
            }
            if (std::memcmp(now.data() + s, after.data() + s, k) != 0)
                return why;
        }
        done += n;
    }
    return std::string();
}

std::string MoveProof::fault()
{
    const JournalRecord &r = m_rec;
    if (!MoveSums::sound(r.sums, r.length) || !MoveSums::sound(r.stepSums, r.length))
        return "its sums lie outside its move";
    // Every byte a repair writes back has its sum: what was moved (all a repair of one moves).
    for (const Place &p : m_places)
        if ((p.where == Where::Dst || r.repair) && !MoveSums::covers(r.sums, p.from, p.to))
            return "it holds no sum of the bytes it has moved from sector " + sectors(r.src + p.from);
    std::string why = checkSums(r.sums);
    if (why.empty())
        why = checkSums(r.stepSums);
    if (!why.empty())
        return why;
    if (!r.sectionLength && !m_backup.empty() && (why = checkOverwritten(r.backupAt, m_backup.size(), m_backup.data())) != "")
        return why;
    if (r.sectionLength && r.laneLength && r.laneDone == 0) {
        // Far blocks go back from the backup: each holds it still, or the next lane's first block.
        for (const Place &p : m_places)
            if (p.where == Where::Backup && (why = checkOverwritten(r.src + p.from, p.to - p.from, m_backup.data() + p.into)) != "")
                return why;
    }
    return checkStanding();
}

const MoveProof::Place &MoveProof::placeOf(uint64_t x) const
{
    const auto after = std::upper_bound(m_places.begin(), m_places.end(), x,
                                        [](uint64_t v, const Place &p) { return v < p.from; });
    return *(after - 1);
}

std::string MoveProof::checkStanding()
{
    const JournalRecord &r = m_rec;
    // A repair writes the bytes it has not brought back yet at dst; an undo writes the bytes
    // moved so far back at src. Where that place lies in the other range, it holds bytes of the
    // move, which the sums prove. Outside it no step of the move wrote, so it still holds the
    // very byte that goes there: sums alone would let a record carry any run that matches them
    // (the zeros of free space) over a partition.
    const uint64_t to = r.repair ? r.dst : r.src, other = r.repair ? r.src : r.dst;
    for (const Place &p : m_places) {
        if ((p.where == Where::Dst) == r.repair)
            continue;
        for (uint64_t x = p.from; x < p.to;) {
            const uint64_t at = to + x;
            uint64_t n = std::min(kReadBytes, p.to - x);
            std::string why;
            if (at < other || at >= other + r.length) {
                if (at < other)
                    n = std::min(n, other - at);
                // But for a step of the move being put back that was cut short (before this
                // record, so its sums do not tell): it wrote there what stands a shift further
                // on, the move's next bytes at their own place.
                const bool right = r.dst > r.src;
                const uint64_t shift = right ? r.dst - r.src : r.src - r.dst;
                const uint64_t next = right ? at + shift : at - std::min(at, shift);
                const bool nextInside = (right || at >= shift) && next + n <= m_image.size();
                why = checkStands(at, x, n, nullptr, r.repair && nextInside ? &next : nullptr);
            } else {
                // Inside it this is the new place of the move's byte y. Where y is not moved
                // yet, the step under way may have written it here already: an undo then holds
                // the byte it puts back or y, which still stands at its own place.
                const uint64_t y = at - other;
                const Place &q = placeOf(y);
                n = std::min(n, q.to - y);
                if (!r.repair && q.where != Where::Dst)
                    why = checkStands(at, x, n, &y, nullptr);
            }
            if (!why.empty())
                return why;
            x += n;
        }
    }
    return std::string();
}

std::string MoveProof::checkStands(uint64_t at, uint64_t x, uint64_t n, const uint64_t *alt, const uint64_t *altAt)
{
    const bool masked = m_rec.hiddenSector != 0;
    std::vector<uint8_t> now(static_cast<size_t>(n)), own(static_cast<size_t>(n)), next;
    if (m_image.read(at, now.data(), n) != VE_OK || !read(x, own.data(), n))
        return "the bytes it moves cannot be read from sector " + sectors(at);
    for (uint64_t s = 0; s < n; s += kSector) {
        if (MoveSums::sameSector(now.data() + s, own.data() + s, masked))
            continue;
        if (next.empty() && (alt || altAt)) {
            next.resize(size_t(n));
            if (alt ? !read(*alt, next.data(), n) : m_image.read(*altAt, next.data(), n) != VE_OK)
                return "the bytes it moves cannot be read from sector " + sectors(at);
        }
        if (next.empty() || !MoveSums::sameSector(now.data() + s, next.data() + s, masked))
            return "the bytes it would write at sector " + sectors(at + s) + " are not those its move left there";
    }
    return std::string();
}

} // namespace velnar
