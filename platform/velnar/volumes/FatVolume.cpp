#include "FatVolume.h"

#include "Utf8.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace velnar {
namespace volumes {

namespace {

using jobs::BootSector;
using jobs::le16;
using jobs::le32;

// A folder holds at most 65536 entries of 32 bytes.
constexpr uint64_t kMaxFolderBytes = 65536 * 32;

// FAT keeps local wall-clock time: it becomes seconds since 1970 in this machine's zone.
int64_t fatTime(uint16_t date, uint16_t time)
{
    if (date == 0)
        return 0;
    struct tm t {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_mday = date & 0x1F;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_sec = (time & 0x1F) * 2;
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

std::string shortName(const uint8_t *e)
{
    std::string base(reinterpret_cast<const char *>(e), 8), ext(reinterpret_cast<const char *>(e + 8), 3);
    if (uint8_t(base[0]) == 0x05)
        base[0] = char(0xE5);
    base.erase(base.find_last_not_of(' ') + 1);
    ext.erase(ext.find_last_not_of(' ') + 1 == 0 ? 0 : ext.find_last_not_of(' ') + 1);
    // Flags some systems set to show an all-lower-case name or extension.
    auto lower = [](std::string s) {
        for (char &c : s)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        return s;
    };
    if (e[0x0C] & 0x08)
        base = lower(base);
    if (e[0x0C] & 0x10)
        ext = lower(ext);
    std::string out;
    for (char c : ext.empty() ? base : base + "." + ext)
        appendUtf8(out, uint8_t(c)); // bytes above 0x7F are taken as Latin-1
    return out;
}

uint8_t shortChecksum(const uint8_t *e)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
    return sum;
}

std::vector<std::string> components(const std::string &path)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = path.find('/', from);
        const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return parts;
}

bool sameName(const std::string &a, const std::string &b)
{
    // FAT names compare without case (ASCII is what matters here).
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        x = (x >= 'a' && x <= 'z') ? char(x - 32) : x;
        y = (y >= 'a' && y <= 'z') ? char(y - 32) : y;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<FatVolume> FatVolume::open(int fd, uint64_t offset, uint64_t length, bool writable)
{
    ByteRange range(fd, offset, length);
    uint8_t boot[512];
    if (!range.read(0, boot, sizeof boot))
        return nullptr;
    const BootSector b = BootSector::parse(boot);
    if (!b.isFat() || !b.fitsIn(length / 512))
        return nullptr;
    std::unique_ptr<FatVolume> volume(new FatVolume(range, b));
    volume->m_writable = writable;
    return volume;
}

uint64_t FatVolume::clusterOffset(uint32_t cluster) const
{
    return (m_boot.firstDataSector() + uint64_t(cluster - 2) * m_boot.sectorsPerCluster()) * 512;
}

uint32_t FatVolume::next(uint32_t cluster) const
{
    const uint64_t fatStart = uint64_t(m_boot.reservedSectors()) * 512;
    uint32_t v = 0;
    if (m_boot.fatBits() == 12) {
        uint8_t pair[2];
        if (!m_range.read(fatStart + uint64_t(cluster) * 3 / 2, pair, 2))
            return 0;
        const uint16_t both = le16(pair);
        v = (cluster & 1) ? both >> 4 : both & 0xFFF;
        if (v >= 0xFF7)
            return 0;
    } else if (m_boot.fatBits() == 16) {
        uint8_t two[2];
        if (!m_range.read(fatStart + uint64_t(cluster) * 2, two, 2))
            return 0;
        v = le16(two);
        if (v >= 0xFFF7)
            return 0;
    } else {
        uint8_t four[4];
        if (!m_range.read(fatStart + uint64_t(cluster) * 4, four, 4))
            return 0;
        v = le32(four) & 0x0FFFFFFF;
        if (v >= 0x0FFFFFF7)
            return 0;
    }
    return v >= 2 && uint64_t(v) < uint64_t(m_boot.clusterCount()) + 2 ? v : 0;
}

bool FatVolume::countFreeClusters(uint64_t &freeClusters) const
{
    // Read in pieces: a table is as long as its boot sector says, and that is checked against
    // the partition, but it need not be held whole.
    const uint64_t entries = uint64_t(m_boot.clusterCount()) + 2;
    const uint64_t fatStart = uint64_t(m_boot.reservedSectors()) * 512;
    const unsigned bits = m_boot.fatBits();
    constexpr uint64_t kPieceEntries = 3 * 65536; // a multiple of 2, so FAT12 pairs never split
    std::vector<uint8_t> piece(size_t(kPieceEntries * 4 + 2));
    freeClusters = 0;
    for (uint64_t first = 0; first < entries; first += kPieceEntries) {
        const uint64_t count = std::min(kPieceEntries, entries - first);
        const uint64_t from = first * bits / 8, to = ((first + count) * bits + 7) / 8;
        if (!m_range.read(fatStart + from, piece.data(), to - from))
            return false;
        for (uint64_t c = std::max<uint64_t>(first, 2); c < first + count; ++c) {
            const uint8_t *p = piece.data() + (c * bits / 8 - from);
            uint32_t v;
            if (bits == 12)
                v = (c & 1) ? uint32_t(p[0] >> 4 | p[1] << 4) : uint32_t(p[0] | (p[1] & 0x0F) << 8);
            else if (bits == 16)
                v = le16(p);
            else
                v = le32(p) & 0x0FFFFFFF;
            freeClusters += v == 0;
        }
    }
    return true;
}

uint64_t FatVolume::freeBytes() const
{
    uint64_t clusters = 0;
    return countFreeClusters(clusters) ? clusters * clusterBytes() : 0;
}

bool FatVolume::folderSlots(uint32_t firstCluster, std::vector<uint64_t> &runs, uint64_t &runBytes) const
{
    runs.clear();
    if (firstCluster == 0 && m_boot.kind() != BootSector::Kind::Fat32) {
        runs.push_back((uint64_t(m_boot.reservedSectors()) + uint64_t(m_boot.fatCount()) * m_boot.fatSectors()) * 512);
        runBytes = uint64_t(m_boot.rootDirSectors()) * 512;
        return true;
    }
    uint32_t cluster = firstCluster == 0 ? m_boot.rootCluster() : firstCluster;
    runBytes = clusterBytes();
    // A chain is followed no further than a folder can reach: a loop in it ends here.
    while (cluster != 0 && runs.size() * runBytes < kMaxFolderBytes) {
        runs.push_back(clusterOffset(cluster));
        cluster = next(cluster);
    }
    return !runs.empty();
}

bool FatVolume::readFolder(uint32_t firstCluster, std::vector<RawEntry> &entries, uint64_t *labelSlot,
                           uint64_t *freeSlot) const
{
    entries.clear();
    std::vector<uint64_t> runs;
    uint64_t runBytes = 0;
    if (!folderSlots(firstCluster, runs, runBytes))
        return false;
    std::vector<uint8_t> run(static_cast<size_t>(runBytes));
    std::u16string longName;
    uint8_t longSum = 0;
    for (uint64_t start : runs) {
        if (!m_range.read(start, run.data(), runBytes))
            return false;
        for (uint64_t at = 0; at + 32 <= runBytes; at += 32) {
            const uint8_t *e = run.data() + at;
            if (e[0] == 0x00 || e[0] == 0xE5) {
                if (freeSlot && *freeSlot == 0)
                    *freeSlot = start + at;
                if (e[0] == 0x00)
                    return true;
                longName.clear();
                continue;
            }
            const uint8_t attr = e[0x0B];
            if ((attr & 0x3F) == 0x0F) {
                // Long-name pieces come last piece first, 13 UTF-16 units each.
                const unsigned order = e[0] & 0x3F;
                if (e[0] & 0x40) {
                    longName.assign(order * 13, u'\0');
                    longSum = e[0x0D];
                }
                if (order == 0 || order * 13 > longName.size() || e[0x0D] != longSum) {
                    longName.clear();
                    continue;
                }
                static const int kUnits[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
                for (int k = 0; k < 13; ++k)
                    longName[(order - 1) * 13 + k] = char16_t(le16(e + kUnits[k]));
                continue;
            }
            if (attr & 0x08) {
                if (labelSlot && !(attr & 0x10))
                    *labelSlot = start + at;
                longName.clear();
                continue;
            }
            RawEntry raw;
            raw.position = start + at;
            if (!longName.empty() && longSum == shortChecksum(e)) {
                const size_t end = longName.find(u'\0');
                raw.entry.name = utf8Of(longName.substr(0, end));
            } else {
                raw.entry.name = shortName(e);
            }
            longName.clear();
            if (raw.entry.name == "." || raw.entry.name == ".." || raw.entry.name.empty())
                continue;
            raw.entry.folder = attr & 0x10;
            raw.entry.size = raw.entry.folder ? 0 : le32(e + 0x1C);
            raw.entry.created = fatTime(le16(e + 0x10), le16(e + 0x0E));
            raw.entry.accessed = fatTime(le16(e + 0x12), 0);
            raw.entry.modified = fatTime(le16(e + 0x18), le16(e + 0x16));
            raw.firstCluster = uint32_t(le16(e + 0x1A)) | (m_boot.kind() == BootSector::Kind::Fat32 ? uint32_t(le16(e + 0x14)) << 16 : 0);
            entries.push_back(std::move(raw));
        }
    }
    return true;
}

bool FatVolume::find(const std::string &path, RawEntry &found) const
{
    found = RawEntry();
    found.entry.folder = true; // the root
    for (const std::string &part : components(path)) {
        if (!found.entry.folder)
            return false;
        std::vector<RawEntry> entries;
        if (!readFolder(found.firstCluster, entries, nullptr, nullptr))
            return false;
        auto it = std::find_if(entries.begin(), entries.end(), [&](const RawEntry &e) { return sameName(e.entry.name, part); });
        if (it == entries.end())
            return false;
        found = *it;
        // A sub-folder that points at cluster 0 is the root again ("..").
        if (found.entry.folder && found.firstCluster == 0)
            return false;
    }
    return true;
}

bool FatVolume::list(const std::string &folder, std::vector<Entry> &entries)
{
    entries.clear();
    RawEntry dir;
    std::vector<RawEntry> raw;
    if (!find(folder, dir) || !dir.entry.folder || !readFolder(dir.firstCluster, raw, nullptr, nullptr))
        return false;
    for (RawEntry &r : raw)
        entries.push_back(std::move(r.entry));
    return true;
}

int64_t FatVolume::read(const std::string &file, uint64_t offset, void *buffer, uint64_t length)
{
    RawEntry f;
    if (!find(file, f) || f.entry.folder)
        return -1;
    if (offset >= f.entry.size)
        return 0;
    length = std::min(length, f.entry.size - offset);
    const uint64_t cb = clusterBytes();
    uint32_t cluster = f.firstCluster;
    uint64_t skip = offset / cb;
    for (uint64_t steps = 0; skip > 0 && cluster != 0; --skip, ++steps)
        cluster = next(cluster);
    uint64_t done = 0, within = offset % cb;
    auto *out = static_cast<uint8_t *>(buffer);
    uint64_t steps = 0;
    while (done < length && cluster >= 2 && steps++ <= m_boot.clusterCount()) {
        const uint64_t n = std::min(cb - within, length - done);
        if (!m_range.read(clusterOffset(cluster) + within, out + done, n))
            return -1;
        done += n;
        within = 0;
        cluster = next(cluster);
    }
    return int64_t(done);
}

std::string FatVolume::label() const
{
    std::vector<RawEntry> entries;
    uint64_t slot = 0;
    uint8_t e[32];
    if (readFolder(0, entries, &slot, nullptr) && slot && m_range.read(slot, e, sizeof e)) {
        std::string name(reinterpret_cast<const char *>(e), 11);
        name.erase(name.find_last_not_of(' ') + 1);
        return name;
    }
    uint8_t boot[512];
    if (!m_range.read(0, boot, sizeof boot))
        return std::string();
    const size_t at = m_boot.kind() == BootSector::Kind::Fat32 ? 0x47 : 0x2B;
    std::string name(reinterpret_cast<const char *>(boot + at), 11);
    name.erase(name.find_last_not_of(' ') + 1);
    return name == "NO NAME" ? std::string() : name;
}

bool FatVolume::setLabel(const std::string &label)
{
    if (!m_writable || label.size() > 11)
        return false;
    for (char c : label)
        if (c < 0x20 || c >= 0x7F || (c >= 'a' && c <= 'z') || std::strchr("\"*+,./:;<=>?[\\]|", c))
            return false;
    char field[11];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, label.empty() ? "NO NAME" : label.c_str(), label.empty() ? 7 : label.size());

    std::vector<RawEntry> entries;
    uint64_t labelSlot = 0, freeSlot = 0;
    if (!readFolder(0, entries, &labelSlot, &freeSlot))
        return false;
    if (!label.empty() && labelSlot == 0 && freeSlot == 0)
        return false; // a full root folder: nowhere to keep the name
    // The boot sector and its copy carry the name too; the root folder's entry is what systems show.
    const bool fat32 = m_boot.kind() == BootSector::Kind::Fat32;
    std::vector<uint64_t> boots = {0};
    if (fat32 && m_boot.backupBootSector() != 0 && m_boot.backupBootSector() < m_boot.reservedSectors())
        boots.push_back(uint64_t(m_boot.backupBootSector()) * 512);
    for (uint64_t at : boots) {
        uint8_t boot[512];
        if (!m_range.read(at, boot, sizeof boot))
            return false;
        const size_t field0 = fat32 ? 0x47 : 0x2B;
        if (boot[fat32 ? 0x42 : 0x26] == 0x29) { // the extended fields are there
            std::memcpy(boot + field0, field, sizeof field);
            if (!m_range.write(at, boot, sizeof boot))
                return false;
        }
    }
    uint8_t e[32];
    if (label.empty()) {
        if (labelSlot) {
            if (!m_range.read(labelSlot, e, sizeof e))
                return false;
            e[0] = 0xE5;
            if (!m_range.write(labelSlot, e, sizeof e))
                return false;
        }
    } else {
        const uint64_t slot = labelSlot ? labelSlot : freeSlot;
        if (!m_range.read(slot, e, sizeof e))
            return false;
        std::memset(e, 0, sizeof e);
        std::memcpy(e, field, sizeof field);
        e[0x0B] = 0x08;
        const std::time_t now = std::time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        const uint16_t time = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
        const uint16_t date = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
        jobs::putLe16(e + 0x16, time);
        jobs::putLe16(e + 0x18, date);
        if (!m_range.write(slot, e, sizeof e))
            return false;
    }
    return m_range.sync();
}

} // namespace volumes
} // namespace velnar
