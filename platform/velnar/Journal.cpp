#include "Journal.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "RegularFile.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velnar {

namespace {

constexpr uint64_t kSlotBytes = 256 * 1024;
constexpr uint64_t kHeaderBytes = 64;
constexpr char kMagic[8] = {'V', 'E', 'L', 'N', 'J', 'R', 'N', '1'};

uint64_t slotAt(int slot) { return uint64_t(slot) * kSlotBytes; }
uint64_t backupAreaAt(int slot) { return 2 * kSlotBytes + uint64_t(slot) * Journal::kBackupBytes; }

uint32_t crc32(const uint8_t *data, uint64_t length)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint64_t i = 0; i < length; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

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
    w.text(r.tempPath);
    w.u64(r.undoAt);
    w.u64(r.undoLength);
    return w.bytes;
}

bool decode(const uint8_t *data, size_t size, JournalRecord &r)
{
    Reader in(data, size);
    uint64_t kind = 0, repair = 0, writeBack = 0, count = 0, hasSidecar = 0;
    if (!in.u64(kind) || !in.u64(r.src) || !in.u64(r.dst) || !in.u64(r.length) || !in.u64(r.done)
        || !in.u64(r.backupAt) || !in.u64(repair) || !in.u64(r.hiddenSector) || !in.u64(r.writeBackAt)
        || !in.u64(r.writeBackLength) || !in.u64(writeBack) || !in.u64(count) || count > kSlotBytes / 512)
        return false;
    r.kind = JournalRecord::Kind(kind);
    r.repair = repair != 0;
    r.writeBack = writeBack != 0;
    r.sectors.resize(size_t(count));
    for (auto &s : r.sectors)
        if (!in.u64(s.first) || !in.raw(s.second.data(), s.second.size()))
            return false;
    if (!in.u64(hasSidecar) || !in.text(r.sidecar) || !in.text(r.tempPath))
        return false;
    r.hasSidecar = hasSidecar != 0;
    // Records written before the undo fields were added end here.
    if (!in.atEnd() && (!in.u64(r.undoAt) || !in.u64(r.undoLength)))
        return false;
    return kind <= JournalRecord::Resize;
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

bool readSlot(int fd, int index, Slot &slot)
{
    uint8_t header[kHeaderBytes];
    if (volumes::ByteRange::readAt(fd, slotAt(index), header, kHeaderBytes) != 0 || std::memcmp(header, kMagic, 8) != 0
        || get32(header + 40) != crc32(header, 40))
        return false;
    slot.sequence = get64(header + 8);
    const uint32_t payloadLength = get32(header + 16);
    const uint64_t backupLength = get64(header + 24);
    if (payloadLength > kSlotBytes - kHeaderBytes || backupLength > Journal::kBackupBytes)
        return false;
    std::vector<uint8_t> payload(payloadLength);
    if (volumes::ByteRange::readAt(fd, slotAt(index) + kHeaderBytes, payload.data(), payloadLength) != 0
        || crc32(payload.data(), payloadLength) != get32(header + 20))
        return false;
    slot.backup.resize(size_t(backupLength));
    if (volumes::ByteRange::readAt(fd, backupAreaAt(index), slot.backup.data(), backupLength) != 0
        || crc32(slot.backup.data(), backupLength) != get32(header + 32))
        return false;
    return decode(payload.data(), payload.size(), slot.record);
}

} // namespace

Journal::~Journal()
{
    close();
}

int Journal::open()
{
    if (m_fd >= 0)
        return VE_OK;
    const int fd = RegularFile::open(m_path, O_RDWR | O_CREAT);
    if (fd < 0)
        return writeError(errno);
    if (::fallocate(fd, 0, 0, off_t(backupAreaAt(2))) != 0 && errno != EOPNOTSUPP) {
        const int rc = writeError(errno);
        ::close(fd);
        ::unlink(m_path.c_str());
        return rc;
    }
    // A new file starts after whatever an older one held, so its first record is the newest.
    m_sequence = 0;
    for (int i = 0; i < 2; ++i) {
        Slot s;
        if (readSlot(fd, i, s))
            m_sequence = std::max(m_sequence, s.sequence);
    }
    m_fd = fd;
    return VE_OK;
}

int Journal::write(const JournalRecord &record, const uint8_t *backup, uint64_t backupLength)
{
    int rc = open();
    if (rc != VE_OK)
        return rc;
    const std::vector<uint8_t> payload = encode(record);
    if (payload.size() > kSlotBytes - kHeaderBytes || backupLength > kBackupBytes)
        return VE_EINVAL;
    const uint64_t sequence = m_sequence + 1;
    const int index = int(sequence % 2);
    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, 8);
    put64(header + 8, sequence);
    put32(header + 16, uint32_t(payload.size()));
    put32(header + 20, crc32(payload.data(), payload.size()));
    put64(header + 24, backupLength);
    put32(header + 32, crc32(backup, backupLength));
    put32(header + 40, crc32(header, 40));
    if ((backupLength && volumes::ByteRange::writeAt(m_fd, backupAreaAt(index), backup, backupLength) != 0)
        || volumes::ByteRange::writeAt(m_fd, slotAt(index) + kHeaderBytes, payload.data(), payload.size()) != 0
        || volumes::ByteRange::writeAt(m_fd, slotAt(index), header, kHeaderBytes) != 0)
        return writeError(errno);
    if (::fdatasync(m_fd) != 0)
        return writeError(errno);
    m_sequence = sequence;
    m_current = record;
    return VE_OK;
}

int Journal::nameTemp(const std::string &tempPath)
{
    JournalRecord record = m_current;
    record.tempPath = tempPath;
    return write(record);
}

int Journal::clear()
{
    if (m_fd < 0 && ::access(m_path.c_str(), F_OK) != 0)
        return VE_OK;
    // Durably empty first: a removal that does not reach the disk must not bring an old record
    // back to life.
    int rc = write(JournalRecord());
    close();
    m_current = JournalRecord();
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

bool Journal::load(const std::string &path, JournalRecord &record, std::vector<uint8_t> &backup)
{
    const int fd = RegularFile::open(path, O_RDONLY);
    if (fd < 0)
        return false;
    Slot slots[2];
    const bool good[2] = {readSlot(fd, 0, slots[0]), readSlot(fd, 1, slots[1])};
    ::close(fd);
    if (!good[0] && !good[1])
        return false;
    const Slot &s = !good[1] || (good[0] && slots[0].sequence > slots[1].sequence) ? slots[0] : slots[1];
    record = s.record;
    backup = s.backup;
    return true;
}

} // namespace velnar
