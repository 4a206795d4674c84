#include "Journal.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "MbrCodec.h"
#include "MoveSums.h"
#include "RegularFile.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

namespace velnar {

namespace {

constexpr uint64_t kSlotBytes = 256 * 1024;
constexpr uint64_t kHeaderBytes = 64;
// The last character counts the record layout's changes; a journal of an earlier layout is
// set aside, never read as this one.
constexpr char kMagic[8] = {'V', 'E', 'L', 'N', 'J', 'R', 'N', '5'};

// How many blocks each kind of range is sampled at.
constexpr int kWriteSamples = 16;
// Blocks of a partition a commit's table names anew (the data it points at).
constexpr int kNamedSamples = 16;

uint64_t slotAt(int slot) { return uint64_t(slot) * kSlotBytes; }
uint64_t backupAreaAt(int slot) { return 2 * kSlotBytes + uint64_t(slot) * Journal::kBackupBytes; }

class Writer {
public:
    void u64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void raw(const void *data, size_t n)
    {
        const auto *p = static_cast<const uint8_t *>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void text(const std::string &s)
    {
        u64(s.size());
        raw(s.data(), s.size());
    }
    void samples(const std::vector<JournalSample> &list)
    {
        u64(list.size());
        for (const JournalSample &s : list) {
            u64(s.at);
            u64(uint64_t(s.length) | uint64_t(s.count) << 32);
            u64(uint64_t(s.crc[0]) | uint64_t(s.crc[1]) << 32);
        }
    }
    void sums(const std::vector<JournalSum> &list)
    {
        u64(list.size());
        for (const JournalSum &m : list) {
            u64(m.at);
            u64(m.length);
            u64(m.crc);
        }
    }
    std::vector<uint8_t> bytes;
};

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool u64(uint64_t &v)
    {
        if (m_size - m_at < 8)
            return false;
        v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(m_data[m_at + size_t(i)]) << (8 * i);
        m_at += 8;
        return true;
    }
    bool flag(bool &v)
    {
        uint64_t n = 0;
        if (!u64(n) || n > 1)
            return false;
        v = n != 0;
        return true;
    }
    bool raw(void *out, size_t n)
    {
        if (m_size - m_at < n)
            return false;
        std::memcpy(out, m_data + m_at, n);
        m_at += n;
        return true;
    }
    bool atEnd() const { return m_at == m_size; }
    bool text(std::string &s)
    {
        uint64_t n = 0;
        if (!u64(n) || n > m_size - m_at)
            return false;
        s.assign(reinterpret_cast<const char *>(m_data + m_at), size_t(n));
        m_at += size_t(n);
        return true;
    }
    // A count of items of itemBytes each that the rest of the payload can hold.
    bool count(uint64_t &n, size_t itemBytes)
    {
        return u64(n) && n <= (m_size - m_at) / itemBytes;
    }
    bool samples(std::vector<JournalSample> &list)
    {
        uint64_t n = 0;
        if (!count(n, 24))
            return false;
        list.resize(size_t(n));
        for (JournalSample &s : list) {
            uint64_t sizes = 0, crcs = 0;
            if (!u64(s.at) || !u64(sizes) || !u64(crcs))
                return false;
            s.length = uint32_t(sizes);
            s.count = uint32_t(sizes >> 32);
            s.crc = {uint32_t(crcs), uint32_t(crcs >> 32)};
            if (s.length == 0 || s.length > Journal::kSampleBytes || s.count < 1 || s.count > 2)
                return false;
        }
        return true;
    }

    bool sums(std::vector<JournalSum> &list)
    {
        uint64_t n = 0;
        if (!count(n, 24))
            return false;
        list.resize(size_t(n));
        for (JournalSum &m : list) {
            uint64_t crc = 0;
            if (!u64(m.at) || !u64(m.length) || !u64(crc) || crc > UINT32_MAX)
                return false;
            m.crc = uint32_t(crc);
        }
        return true;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::vector<uint8_t> encode(const JournalRecord &r)
{
    Writer w;
    w.u64(r.kind);
    w.u64(r.src);
    w.u64(r.dst);
    w.u64(r.length);
    w.u64(r.done);
    w.u64(r.backupAt);
    w.u64(r.repair);
    w.u64(r.hiddenSector);
    w.u64(r.writeBackAt);
    w.u64(r.writeBackLength);
    w.u64(r.writeBack);
    w.u64(r.sectors.size());
    for (const auto &s : r.sectors) {
        w.u64(s.first);
        w.raw(s.second.data(), s.second.size());
    }
    w.u64(r.hasSidecar);
    w.text(r.sidecar);
    w.u64(r.extents.size());
    for (const auto &e : r.extents) {
        w.u64(e.first);
        w.u64(e.second);
    }
    w.text(r.note);
    w.u64(r.partStart);
    w.u64(r.partLength);
    w.samples(r.samples);
    w.samples(r.untouched);
    w.u64(r.undoAt);
    w.u64(r.undoLength);
    w.u64(r.undoId);
    w.u64(r.sectionLength);
    w.u64(r.laneLength);
    w.u64(r.laneDone);
    w.u64(r.sumsAt);
    w.sums(r.sums);
    w.sums(r.stepSums);
    w.sums(r.writeBackWas);
    w.sums(r.writeBackIs);
    return w.bytes;
}

bool decode(const uint8_t *data, size_t size, JournalRecord &r)
{
    Reader in(data, size);
    uint64_t kind = 0, count = 0;
    if (!in.u64(kind) || kind > JournalRecord::Resize || !in.u64(r.src) || !in.u64(r.dst) || !in.u64(r.length)
        || !in.u64(r.done) || !in.u64(r.backupAt) || !in.flag(r.repair) || !in.u64(r.hiddenSector)
        || !in.u64(r.writeBackAt) || !in.u64(r.writeBackLength) || !in.flag(r.writeBack) || !in.count(count, 8 + 512))
        return false;
    r.kind = JournalRecord::Kind(kind);
    r.sectors.resize(size_t(count));
    for (auto &s : r.sectors)
        if (!in.u64(s.first) || !in.raw(s.second.data(), s.second.size()))
            return false;
    if (!in.flag(r.hasSidecar) || !in.text(r.sidecar) || !in.count(count, 16))
        return false;
    r.extents.resize(size_t(count));
    for (auto &e : r.extents)
        if (!in.u64(e.first) || !in.u64(e.second))
            return false;
    if (!in.text(r.note) || !in.u64(r.partStart) || !in.u64(r.partLength) || !in.samples(r.samples)
        || !in.samples(r.untouched) || !in.u64(r.undoAt) || !in.u64(r.undoLength) || !in.u64(r.undoId)
        || !in.u64(r.sectionLength) || !in.u64(r.laneLength) || !in.u64(r.laneDone) || !in.u64(r.sumsAt)
        || !in.sums(r.sums) || !in.sums(r.stepSums) || !in.sums(r.writeBackWas) || !in.sums(r.writeBackIs))
        return false;
    return in.atEnd();
}

void put32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
void put64(uint8_t *p, uint64_t v) { std::memcpy(p, &v, 8); }
uint32_t get32(const uint8_t *p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
uint64_t get64(const uint8_t *p) { uint64_t v; std::memcpy(&v, p, 8); return v; }

struct Slot {
    uint64_t sequence = 0;
    JournalRecord record;
    std::vector<uint8_t> backup;
};

enum class SlotState { Good, Blank, Bad, Older };

SlotState readSlot(int fd, int index, Slot &slot)
{
    uint8_t header[kHeaderBytes];
    if (volumes::ByteRange::readAt(fd, slotAt(index), header, kHeaderBytes) != 0)
        return SlotState::Bad;
    if (std::all_of(header, header + kHeaderBytes, [](uint8_t b) { return b == 0; }))
        return SlotState::Blank;
    if (std::memcmp(header, kMagic, 7) == 0 && header[7] >= '1' && header[7] < kMagic[7])
        return SlotState::Older;
    if (std::memcmp(header, kMagic, 8) != 0 || get32(header + 40) != Journal::checksum(header, 40))
        return SlotState::Bad;
    slot.sequence = get64(header + 8);
    const uint32_t payloadLength = get32(header + 16);
    const uint64_t backupLength = get64(header + 24);
    if (payloadLength > kSlotBytes - kHeaderBytes || backupLength > Journal::kBackupBytes)
        return SlotState::Bad;
    std::vector<uint8_t> payload(payloadLength);
    if (volumes::ByteRange::readAt(fd, slotAt(index) + kHeaderBytes, payload.data(), payloadLength) != 0
        || Journal::checksum(payload.data(), payloadLength) != get32(header + 20))
        return SlotState::Bad;
    slot.backup.resize(size_t(backupLength));
    if (volumes::ByteRange::readAt(fd, backupAreaAt(index), slot.backup.data(), backupLength) != 0
        || Journal::checksum(slot.backup.data(), backupLength) != get32(header + 32))
        return SlotState::Bad;
    return decode(payload.data(), payload.size(), slot.record) ? SlotState::Good : SlotState::Bad;
}

// The files that records in force need, counted per journal of this process.
std::mutex &neededLock()
{
    static std::mutex lock;
    return lock;
}

std::multiset<std::string> &neededFiles()
{
    static std::multiset<std::string> files;
    return files;
}

// Reads the samples of the current image bytes; false when a read fails.
class Sampler {
public:
    explicit Sampler(DiskImage &image) : m_image(image) {}

    // count blocks of at most kSampleBytes spread evenly over [at, at+length), each to accept
    // the bytes there now (and next's at the same place, when given).
    void spread(uint64_t at, uint64_t length, int count, uint32_t bytes, std::vector<JournalSample> &out,
                const std::function<bool(uint64_t, uint8_t *, uint32_t)> &next = {})
    {
        if (length == 0)
            return;
        bytes = uint32_t(std::min<uint64_t>(bytes, length));
        const uint64_t span = length - bytes;
        const int n = span == 0 ? 1 : count;
        uint64_t last = UINT64_MAX;
        for (int i = 0; i < n; ++i) {
            uint64_t pos = at + (n == 1 ? 0 : span * uint64_t(i) / uint64_t(n - 1));
            pos -= (pos - at) % 512; // whole sectors: a torn write leaves each one old or new
            if (pos == last)
                continue;
            last = pos;
            add(pos, bytes, out, next);
        }
    }

    // Blocks of the range's data, where another image (or this one restored from a backup)
    // is likely to differ: the first block of each run of data (a run begins where something
    // was written), and count blocks spread over the data, each one that holds more than zeros
    // where a few tries find one. Holes read as zeros in any image and are not sampled. skip
    // leaves out blocks that may change for good reasons.
    void spreadData(uint64_t at, uint64_t length, int count, std::vector<JournalSample> &out,
                    const std::function<bool(uint64_t, uint32_t)> &skip = {})
    {
        const std::vector<Extent> all = m_image.dataExtents(at, length);
        std::vector<Extent> runs;
        uint64_t total = 0;
        for (const Extent &e : all) {
            const uint64_t from = (e.offset + 511) / 512 * 512, to = (e.offset + e.length) / 512 * 512;
            if (to > from) {
                runs.push_back({from, to - from});
                total += to - from;
            }
        }
        if (total == 0)
            return;
        auto take = [&](uint64_t pos, uint64_t runEnd, bool wantData) {
            for (int tries = 0; tries < 4 && pos < runEnd; ++tries) {
                const uint32_t bytes = uint32_t(std::min<uint64_t>(Journal::kSampleBytes, runEnd - pos));
                if (skip && skip(pos, bytes)) {
                    pos += bytes;
                    continue;
                }
                if (m_image.read(pos, m_buffer, bytes) != VE_OK) {
                    ok = false;
                    return;
                }
                const bool zeros = std::all_of(m_buffer, m_buffer + bytes, [](uint8_t b) { return b == 0; });
                if (!zeros || !wantData || tries == 3) {
                    JournalSample s;
                    s.at = pos;
                    s.length = bytes;
                    s.crc[0] = Journal::checksum(m_buffer, bytes);
                    out.push_back(s);
                    return;
                }
                pos += bytes;
            }
        };
        const size_t firsts = std::min<size_t>(runs.size(), size_t(count));
        for (size_t i = 0; i < firsts; ++i) {
            const Extent &e = runs[runs.size() * i / firsts];
            take(e.offset, e.offset + e.length, false);
        }
        for (int i = 0; i < count; ++i) {
            // The i-th place within the data, as an offset of the image.
            uint64_t into = total * uint64_t(2 * i + 1) / uint64_t(2 * count) / 512 * 512;
            size_t k = 0;
            while (k < runs.size() && into >= runs[k].length)
                into -= runs[k++].length;
            if (k < runs.size())
                take(runs[k].offset + into, runs[k].offset + runs[k].length, true);
        }
    }

    void add(uint64_t at, uint32_t bytes, std::vector<JournalSample> &out,
             const std::function<bool(uint64_t, uint8_t *, uint32_t)> &next = {})
    {
        JournalSample s;
        s.at = at;
        s.length = bytes;
        if (m_image.read(at, m_buffer, bytes) != VE_OK) {
            ok = false;
            return;
        }
        s.crc[0] = Journal::checksum(m_buffer, bytes);
        if (next) {
            if (!next(at, m_buffer, bytes)) {
                ok = false;
                return;
            }
            s.crc[1] = Journal::checksum(m_buffer, bytes);
            s.count = 2;
        }
        out.push_back(s);
    }

    // Each table sector the record writes, to hold its bytes of now or those it writes; the
    // MBR as it is when the record leaves it.
    void tableSectors(const JournalRecord &record, std::vector<JournalSample> &out)
    {
        bool mbr = false;
        for (const auto &s : record.sectors) {
            mbr = mbr || s.first == 0;
            add(s.first * kSectorSize, 512, out, [&](uint64_t, uint8_t *buffer, uint32_t) {
                std::memcpy(buffer, s.second.data(), 512);
                return true;
            });
        }
        if (!mbr)
            add(0, 512, out);
    }

    bool ok = true;

private:
    DiskImage &m_image;
    uint8_t m_buffer[Journal::kSampleBytes];
};

// Whether sums hold one sum for each whole chunk of [0, length), in order, as MoveSums cuts them.
bool everyChunk(const std::vector<JournalSum> &sums, uint64_t chunk, uint64_t length)
{
    if (length == 0 || sums.size() != (length - 1) / chunk + 1)
        return false;
    for (size_t i = 0; i < sums.size(); ++i)
        if (sums[i].at != i * chunk || sums[i].length != std::min(chunk, length - sums[i].at))
            return false;
    return true;
}

// The sums of a Commit's write-back, read whole: of the image's range and of the file on fd.
bool sumWriteBack(DiskImage &image, int fd, uint64_t chunk, JournalRecord &record)
{
    record.writeBackWas.clear();
    record.writeBackIs.clear();
    std::vector<uint8_t> bytes(size_t(std::min<uint64_t>(chunk, record.writeBackLength)));
    for (uint64_t at = 0; at < record.writeBackLength; at += bytes.size()) {
        const uint64_t n = std::min<uint64_t>(bytes.size(), record.writeBackLength - at);
        if (image.read(record.writeBackAt + at, bytes.data(), n) != VE_OK)
            return false;
        MoveSums::add(record.writeBackWas, chunk, at, bytes.data(), n, false);
        if (volumes::ByteRange::readAt(fd, at, bytes.data(), n) != 0)
            return false;
        MoveSums::add(record.writeBackIs, chunk, at, bytes.data(), n, false);
    }
    return true;
}

// [at, at+length) without [cut, cut+cutLength): up to two pieces.
std::vector<std::pair<uint64_t, uint64_t>> without(uint64_t at, uint64_t length, uint64_t cut, uint64_t cutLength)
{
    const uint64_t end = at + length, cutEnd = cut + cutLength;
    if (cutLength == 0 || cutEnd <= at || cut >= end)
        return {{at, length}};
    std::vector<std::pair<uint64_t, uint64_t>> pieces;
    if (cut > at)
        pieces.push_back({at, cut - at});
    if (cutEnd < end)
        pieces.push_back({cutEnd, end - cutEnd});
    return pieces;
}

} // namespace

bool JournalRecord::finished() const
{
    switch (kind) {
    case None:
        return true;
    case Move:
        return done == length;
    default:
        return false;
    }
}

// The common CRC-32, through zlib's: a move's backups run to tens of MiB per step, and a
// byte-at-a-time table took longer than writing them.
uint32_t Journal::checksum(const uint8_t *data, uint64_t length)
{
    uLong c = ::crc32(0L, Z_NULL, 0);
    for (uint64_t at = 0; at < length;) {
        const uInt n = uInt(std::min<uint64_t>(length - at, uint64_t(1) << 30));
        c = ::crc32(c, data + at, n);
        at += n;
    }
    return uint32_t(c);
}

std::vector<std::pair<uint64_t, uint64_t>> Journal::namedAnew(DiskImage &image, const TableSectors &sectors)
{
    auto read = [&](const TableSectors &over, DiskTable &table) {
        return MbrCodec::readTable(image.size() / kSectorSize, [&](uint64_t s, uint8_t *out) {
            for (const auto &o : over) {
                if (o.first == s) {
                    std::copy(o.second.begin(), o.second.end(), out);
                    return true;
                }
            }
            return image.readSectors(s, out, 1) == VE_OK;
        }, table) == VE_OK;
    };
    auto ranges = [](const DiskTable &table) {
        std::set<std::pair<uint64_t, uint64_t>> out;
        for (size_t i = 0; i < table.slots.size(); ++i)
            if (table.slots[i].type && int(i) != table.extendedSlot)
                out.insert({table.slots[i].start * kSectorSize, (table.slots[i].start + table.slots[i].length) * kSectorSize});
        for (const TableEntry &e : table.logicals)
            out.insert({e.start * kSectorSize, (e.start + e.length) * kSectorSize});
        return out;
    };
    DiskTable now, next;
    std::vector<std::pair<uint64_t, uint64_t>> anew;
    if (!read({}, now) || !read(sectors, next))
        return anew;
    const auto before = ranges(now);
    for (const auto &r : ranges(next))
        if (!before.count(r) && r.second <= image.size() && r.first < r.second)
            anew.push_back(r);
    return anew;
}

Journal::Journal(std::string path, DiskImage *image) : m_path(std::move(path)), m_image(image) {}

Journal::~Journal()
{
    close();
    setNeeded(JournalRecord());
}

bool Journal::needs(const std::string &path)
{
    std::lock_guard<std::mutex> lock(neededLock());
    return !path.empty() && neededFiles().count(path) != 0;
}

std::string Journal::fileFor(const std::string &imagePath, const JournalRecord &record)
{
    if (record.kind == JournalRecord::Resize)
        return undoLogFor(imagePath);
    if (record.kind == JournalRecord::Commit && record.writeBack)
        return writeBackFor(imagePath);
    return std::string();
}

std::string Journal::imagePath() const
{
    const std::string suffix = pathFor(std::string());
    const bool beside = m_path.size() > suffix.size()
        && m_path.compare(m_path.size() - suffix.size(), suffix.size(), suffix) == 0;
    return beside ? m_path.substr(0, m_path.size() - suffix.size()) : m_path;
}

void Journal::setNeeded(const JournalRecord &record)
{
    const std::string file = fileFor(imagePath(), record);
    if (file == m_needed)
        return;
    std::lock_guard<std::mutex> lock(neededLock());
    if (!m_needed.empty())
        neededFiles().erase(neededFiles().find(m_needed));
    m_needed = file;
    if (!file.empty())
        neededFiles().insert(file);
}

int Journal::open()
{
    if (m_fd >= 0)
        return VE_OK;
    const int fd = RegularFile::create(m_path);
    if (fd < 0)
        return errno == EEXIST ? VE_UPDATE_PARTITION : writeError(errno);
    // Its name durable too: the files its records need are made beside it before them, and a
    // power cut must not leave those without the journal.
    int err = ::fallocate(fd, 0, 0, off_t(backupAreaAt(2))) != 0 && errno != EOPNOTSUPP ? errno : 0;
    if (err == 0)
        err = RegularFile::syncFolder(m_path);
    if (err != 0) {
        ::close(fd);
        ::unlink(m_path.c_str());
        return writeError(err);
    }
    m_fd = fd;
    m_sequence = 0;
    m_current = JournalRecord();
    m_area[0] = m_area[1] = m_held = Area();
    return VE_OK;
}

void Journal::bind(JournalRecord &record, const uint8_t *backup, uint64_t backupLength)
{
    if (!m_image || !m_image->isOpen())
        return;
    DiskImage &image = *m_image;
    record.samples.clear();
    Sampler sample(image);
    switch (record.kind) {
    case JournalRecord::None:
        break;
    case JournalRecord::Move: {
        // The bytes it moves prove themselves (the sums the move takes); the record samples the
        // table around them.
        const uint64_t spanFrom = std::min(record.src, record.dst), spanTo = std::max(record.src, record.dst) + record.length;
        const bool goingOn = m_current.kind == JournalRecord::Move && m_current.partLength != 0;
        record.samples.clear();
        if (goingOn) {
            // The same move or its repair: the table and partition it began with stay, and so
            // does what lies outside the move (the table sectors).
            record.partStart = m_current.partStart;
            record.partLength = m_current.partLength;
            record.sectors = m_current.sectors;
            for (const JournalSample &t : m_current.samples)
                if (t.at + t.length <= spanFrom || t.at >= spanTo)
                    record.samples.push_back(t);
        } else {
            record.partStart = record.src;
            record.partLength = record.length;
            // The table as it stands, sector by sector. A sector the move will overwrite (a
            // logical's own EBR, moved over to the left) is kept in the record whole, to go back
            // when the move is put back; the others must stay as they are.
            std::set<uint64_t> read;
            DiskTable table;
            MbrCodec::readTable(image.size() / kSectorSize, [&](uint64_t s, uint8_t *out) {
                read.insert(s);
                return image.readSectors(s, out, 1) == VE_OK;
            }, table);
            record.sectors.clear();
            for (uint64_t s : read) {
                std::array<uint8_t, 512> bytes{};
                if (image.readSectors(s, bytes.data(), 1) != VE_OK)
                    continue;
                if (s * kSectorSize >= record.dst && s * kSectorSize < record.dst + record.length)
                    record.sectors.push_back({s, bytes});
                else
                    sample.add(s * kSectorSize, 512, record.samples);
            }
        }
        break;
    }
    case JournalRecord::Commit: {
        // Each table sector and each block written back holds its old bytes or its new ones.
        sample.tableSectors(record, record.samples);
        if (record.writeBack) {
            const int file = RegularFile::open(writeBackFor(image.path()), O_RDONLY | O_NOFOLLOW);
            if (file < 0) {
                sample.ok = false;
                break;
            }
            sample.spread(record.writeBackAt, record.writeBackLength, kWriteSamples, 512, record.samples,
                          [&](uint64_t at, uint8_t *out, uint32_t bytes) {
                              return volumes::ByteRange::readAt(file, at - record.writeBackAt, out, bytes) == 0;
                          });
            // All of it, old and new, chunk by chunk: a repair writes the file's bytes only over
            // the partition as it was or as the write-back leaves it. A step that read both whole
            // for its own work brings their sums (jobs::RangeSums); others are read here.
            const uint64_t chunk = MoveSums::chunkFor(record.writeBackLength);
            const bool brought = everyChunk(record.writeBackWas, chunk, record.writeBackLength)
                && everyChunk(record.writeBackIs, chunk, record.writeBackLength);
            if (!brought && !sumWriteBack(image, file, chunk, record))
                sample.ok = false;
            ::close(file);
        }
        // The data the new table points at, which a move or a copy before it put there: a
        // backup of the image restored meanwhile does not hold it. A prepared record's step
        // writes it yet.
        // A copy's sums come with the record, taken as the copy read its data.
        const std::vector<JournalSum> given = std::move(record.sums);
        const uint64_t givenAt = record.sumsAt, givenHidden = record.hiddenSector;
        record.sums.clear();
        record.sumsAt = 0;
        record.hiddenSector = 0;
        if (record.untouched.empty()) {
            // Data a move put there is proven by the sums the move took of all of it.
            const JournalRecord &before = m_current;
            const bool moved = before.kind == JournalRecord::Move && before.finished() && !before.repair
                && MoveSums::covers(before.sums, 0, before.length);
            const bool same = before.kind == JournalRecord::Commit && !before.sums.empty();
            for (const auto &range : namedAnew(image, record.sectors)) {
                const uint64_t kept = record.writeBack ? record.writeBackAt : 0;
                for (const auto &piece : without(range.first, range.second - range.first, kept, record.writeBackLength))
                    sample.spreadData(piece.first, piece.second, kNamedSamples, record.samples);
                if (!given.empty() && range.first == givenAt
                    && MoveSums::covers(given, 0, range.second - range.first)) {
                    record.sums = given;
                    record.sumsAt = givenAt;
                    record.hiddenSector = givenHidden;
                    continue;
                }
                if (!moved && !same)
                    continue;
                const uint64_t at = moved ? before.dst : before.sumsAt;
                const uint64_t length = moved ? before.length : before.sums.back().at + before.sums.back().length;
                if (range.first == at && range.second - range.first >= length) {
                    record.sums = before.sums;
                    record.sumsAt = at;
                    record.hiddenSector = before.hiddenSector;
                }
            }
        }
        for (JournalSample &u : record.untouched) {
            uint8_t bytes[kSampleBytes];
            if (u.length == 0 || u.length > kSampleBytes || image.read(u.at, bytes, u.length) != VE_OK) {
                sample.ok = false;
                break;
            }
            u.count = 1;
            u.crc = {checksum(bytes, u.length), 0};
        }
        break;
    }
    case JournalRecord::Resize:
        // Each table sector holds its bytes of now or those the repair writes back. The blocks
        // the repair puts back prove themselves by the sums in the undo log (undoId).
        sample.tableSectors(record, record.samples);
        break;
    case JournalRecord::Patch: {
        // Every sector it writes, as it is now and as the backup brings it (the old bytes read
        // here, whoever asked for the patch); and the table sectors it writes with it.
        uint64_t from = 0;
        for (const auto &e : record.extents) {
            for (uint64_t at = 0; at < e.second && from + at + kSectorSize <= backupLength; at += kSectorSize)
                sample.add(e.first + at, 512, record.samples, [&](uint64_t, uint8_t *out, uint32_t) {
                    std::memcpy(out, backup + from + at, 512);
                    return true;
                });
            from += e.second;
        }
        if (!record.sectors.empty())
            sample.tableSectors(record, record.samples);
        break;
    }
    }
    // A record whose state could not be read is still written: recovery then finds it does not
    // match and leaves the image alone, which is what a record without it would get too.
    (void)sample.ok;
}

int Journal::put(const JournalRecord &given, const uint8_t *backup, uint64_t backupLength, bool keepBackup)
{
    int rc = open();
    if (rc != VE_OK)
        return rc;
    const uint64_t sequence = m_sequence + 1;
    const int index = int(sequence % 2);
    Area area;
    if (keepBackup) {
        // The backup of the record in force, which the older slot's area must hold as well.
        area = m_held;
        if (!area.known || (area.length && !(m_area[index] == area)))
            return VE_EINVAL;
        backupLength = area.length;
    } else {
        area = {true, backupLength, checksum(backup, backupLength)};
    }
    JournalRecord record = given;
    bind(record, backup, backupLength);
    const std::vector<uint8_t> payload = encode(record);
    if (payload.size() > kSlotBytes - kHeaderBytes || backupLength > kBackupBytes)
        return VE_EINVAL;
    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, 8);
    put64(header + 8, sequence);
    put32(header + 16, uint32_t(payload.size()));
    put32(header + 20, checksum(payload.data(), payload.size()));
    put64(header + 24, backupLength);
    put32(header + 32, area.crc);
    put32(header + 40, checksum(header, 40));
    const bool writeBytes = backupLength && !keepBackup;
    if (writeBytes)
        m_area[index].known = false; // until it is durably there
    if ((writeBytes && volumes::ByteRange::writeAt(m_fd, backupAreaAt(index), backup, backupLength) != 0)
        || volumes::ByteRange::writeAt(m_fd, slotAt(index) + kHeaderBytes, payload.data(), payload.size()) != 0
        || volumes::ByteRange::writeAt(m_fd, slotAt(index), header, kHeaderBytes) != 0)
        return writeError(errno);
    if (::fdatasync(m_fd) != 0)
        return writeError(errno);
    if (writeBytes)
        m_area[index] = area;
    m_held = area;
    m_sequence = sequence;
    m_current = record;
    setNeeded(m_current);
    return VE_OK;
}

int Journal::write(const JournalRecord &record, const uint8_t *backup, uint64_t backupLength)
{
    const bool goesOn = m_current.kind == JournalRecord::Move && record.kind == JournalRecord::Move;
    if (!m_current.finished() && !goesOn)
        return VE_UPDATE_PARTITION;
    return put(record, backup, backupLength);
}

int Journal::writeKeepingBackup(const JournalRecord &record)
{
    if (m_current.kind != JournalRecord::Move || record.kind != JournalRecord::Move)
        return VE_EINVAL;
    return put(record, nullptr, 0, true);
}

int Journal::update(const JournalRecord &record, const uint8_t *backup, uint64_t backupLength)
{
    return put(record, backup, backupLength);
}

int Journal::finish()
{
    return put(JournalRecord(), nullptr, 0);
}

int Journal::resume(const JournalRecord &record)
{
    if (m_fd < 0) {
        const int fd = RegularFile::open(m_path, O_RDWR | O_NOFOLLOW);
        if (fd < 0)
            return VE_OPEN_DISK;
        m_fd = fd;
        m_area[0] = m_area[1] = Area();
    }
    m_held = Area(); // the record taken up keeps its backup only once written again
    m_sequence = 0;
    for (int i = 0; i < 2; ++i) {
        Slot s;
        if (readSlot(m_fd, i, s) == SlotState::Good)
            m_sequence = std::max(m_sequence, s.sequence);
    }
    m_current = record;
    setNeeded(m_current);
    return VE_OK;
}

int Journal::clear()
{
    if (m_fd < 0 && ::access(m_path.c_str(), F_OK) != 0 && errno == ENOENT)
        return VE_OK;
    // Durably empty first: a removal that does not reach the disk must not bring an old record
    // back to life.
    int rc = m_fd >= 0 || resume(JournalRecord()) == VE_OK ? put(JournalRecord(), nullptr, 0) : VE_OPEN_DISK;
    close();
    m_current = JournalRecord();
    setNeeded(m_current);
    if (rc == VE_OK)
        ::unlink(m_path.c_str());
    return rc;
}

void Journal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void Journal::forget()
{
    close();
    m_current = JournalRecord();
    setNeeded(m_current);
}

Journal::Found Journal::examine(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup,
                                std::string &why)
{
    const int fd = RegularFile::open(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return Found::Nothing;
        why = errno == ELOOP ? "it is a link" : errno == EINVAL ? "it is not a regular file" : "it cannot be read";
        return Found::Damaged;
    }
    if (!RegularFile::ownFile(fd, why)) {
        ::close(fd);
        return Found::Damaged;
    }
    Slot slots[2];
    const SlotState state[2] = {readSlot(fd, 0, slots[0]), readSlot(fd, 1, slots[1])};
    ::close(fd);
    const bool good[2] = {state[0] == SlotState::Good, state[1] == SlotState::Good};
    if (!good[0] && !good[1]) {
        if (state[0] == SlotState::Blank && state[1] == SlotState::Blank)
            return Found::Empty;
        why = state[0] == SlotState::Older || state[1] == SlotState::Older
            ? "it was written by an older build of the engine, whose records this one does not read"
            : "it holds no record that can be read";
        return Found::Damaged;
    }
    const Slot &s = !good[1] || (good[0] && slots[0].sequence > slots[1].sequence) ? slots[0] : slots[1];
    record = s.record;
    backup = s.backup;
    return Found::Record;
}

namespace {

// The bytes a set-aside journal keeps: the current slot's header and record, then its backup;
// the two slots as they are when neither can be read. Empty when the file cannot be read.
std::vector<uint8_t> recordBytes(int fd)
{
    std::vector<uint8_t> bytes;
    Slot slots[2];
    const bool good[2] = {readSlot(fd, 0, slots[0]) == SlotState::Good, readSlot(fd, 1, slots[1]) == SlotState::Good};
    if (!good[0] && !good[1]) {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return bytes;
        bytes.resize(size_t(std::min<uint64_t>(uint64_t(st.st_size), 2 * kSlotBytes)));
        if (volumes::ByteRange::readAt(fd, 0, bytes.data(), bytes.size()) != 0)
            bytes.clear();
        return bytes;
    }
    const int slot = !good[1] || (good[0] && slots[0].sequence > slots[1].sequence) ? 0 : 1;
    uint8_t header[kHeaderBytes];
    if (volumes::ByteRange::readAt(fd, slotAt(slot), header, kHeaderBytes) != 0)
        return bytes;
    bytes.resize(kHeaderBytes + get32(header + 16));
    std::memcpy(bytes.data(), header, kHeaderBytes);
    if (volumes::ByteRange::readAt(fd, slotAt(slot) + kHeaderBytes, bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes) != 0)
        return std::vector<uint8_t>();
    bytes.insert(bytes.end(), slots[slot].backup.begin(), slots[slot].backup.end());
    return bytes;
}

// How many set-aside copies of one journal are kept: repeated failures replace the oldest.
constexpr int kSetAsideKept = 4;

} // namespace

std::string Journal::setAside(const std::string &path)
{
    std::string why;
    const int fd = RegularFile::open(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0 || !RegularFile::ownFile(fd, why)) {
        if (fd >= 0)
            ::close(fd);
        return RegularFile::setAside(path);
    }
    const std::vector<uint8_t> bytes = recordBytes(fd);
    ::close(fd);
    const std::string fresh = path + ".set-aside-new";
    ::unlink(fresh.c_str());
    const int out = bytes.empty() ? -1 : RegularFile::create(fresh);
    if (out < 0)
        return RegularFile::setAside(path);
    const bool written = volumes::ByteRange::writeAt(out, 0, bytes.data(), bytes.size()) == 0 && ::fdatasync(out) == 0;
    ::close(out);
    std::string to, oldest;
    struct timespec oldestTime {};
    for (int n = 1; written && to.empty() && n <= kSetAsideKept; ++n) {
        const std::string name = path + ".set-aside" + (n == 1 ? std::string() : "-" + std::to_string(n));
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
                to = name;
        } else if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                   && (oldest.empty() || st.st_mtim.tv_sec < oldestTime.tv_sec
                       || (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec))) {
            oldest = name;
            oldestTime = st.st_mtim;
        }
    }
    if (written && to.empty() && !oldest.empty() && ::rename(fresh.c_str(), oldest.c_str()) == 0)
        to = oldest;
    if (to.empty()) {
        ::unlink(fresh.c_str());
        return RegularFile::setAside(path);
    }
    ::unlink(path.c_str());
    return to;
}

bool Journal::load(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup)
{
    std::string why;
    return examine(path, record, backup, why) == Found::Record;
}

} // namespace velnar
