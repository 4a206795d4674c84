/*
 * Reads a FAT volume out of a byte range, and can rename or lengthen it. open() checks the boot
 * sector, whose numbers the later offsets are worked out from. Folder work goes through one
 * walker: folderSlots() finds where the slots lie, scanFolder() decodes them, and entries() and
 * readFolder() shape the result, the latter for find(), list(), label() and setLabel(). next()
 * supplies the chain links and keeps one piece of the table in memory. Cluster 0 means the root to
 * the folder methods, but the end of a chain to next(). setLabel() and grow() need a volume opened
 * writable and finish with a sync.
 */
#include "FatVolume.h"

#include "OemCodePage.h"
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

// The lower case of the capitals the OEM code page holds: ASCII's and Latin-1's.
char16_t lowerOf(char16_t c)
{
    // In Latin-1 the small letter lies 0x20 above its capital, as 0xC9 and 0xE9 do; 0xD7 is the
    // multiplication sign and has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7))
        return char16_t(c + 0x20);
    return c;
}

// The base and extension of an 8.3 name, blanks trimmed; with caseFlags, capitals are lowered
// where the flags say.
std::u16string shortNameText(const uint8_t *raw, uint8_t caseFlags)
{
    uint8_t bytes[11];
    std::memcpy(bytes, raw, sizeof bytes);
    // A first byte of 0xE5 marks a deleted slot, so a name that really begins with that byte is
    // stored with 0x05 and turned back here, in a copy.
    if (bytes[0] == 0x05)
        bytes[0] = 0xE5;
    // Blanks are cut from the back of each part, so one inside a name stays. "README  TXT" gives
    // baseEnd 6 and extEnd 11, hence README.TXT; a blank extension leaves extEnd at 8 and adds no
    // dot.
    size_t baseEnd = 8, extEnd = 11;
    while (baseEnd > 0 && bytes[baseEnd - 1] == ' ')
        --baseEnd;
    while (extEnd > 8 && bytes[extEnd - 1] == ' ')
        --extEnd;
    auto piece = [&](size_t from, size_t to, bool lower) {
        std::u16string out;
        for (size_t i = from; i < to; ++i) {
            out += lower ? lowerOf(OemCodePage::charOf(bytes[i])) : OemCodePage::charOf(bytes[i]);
        }
        return out;
    };
    std::u16string name = piece(0, baseEnd, caseFlags & 0x08);
    if (extEnd > 8)
        name += u'.' + piece(8, extEnd, caseFlags & 0x10);
    return name;
}

// Ties long-name pieces to their short entry: the sum is rotated right by one bit before each byte
// is added, in eight bits. Bytes 0x41, 0x42 give 0x41, then 0x80 + 0x20 + 0x42 = 0xE2. It runs
// over the bytes as stored, so a leading 0x05 must not be turned into 0xE5 first.
uint8_t shortChecksum(const uint8_t *e)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + e[i]);
    return sum;
}

// Splits at slashes and drops empty and "." parts, so "/a//./b/" gives a and b. A ".." is kept as
// a plain name, which find() cannot match because scanFolder() leaves that entry out.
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

// Works on UTF-8 bytes: a to z are folded to capitals, while bytes of other letters must be equal
// as they stand.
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

// A label's eleven bytes as text; blanks and the zeros some formatters pad with end it.
std::string labelText(const uint8_t *field)
{
    // Cut from the back, so "MY DISK" keeps its inner blank, and a field of blanks gives an empty
    // text.
    size_t end = 11;
    while (end > 0 && (field[end - 1] == ' ' || field[end - 1] == 0))
        --end;
    uint8_t bytes[11];
    std::memcpy(bytes, field, end);
    if (end > 0 && bytes[0] == 0x05)
        bytes[0] = 0xE5; // as in a folder entry, 0x05 stands for a first byte 0xE5
    return utf8Of(OemCodePage::textOf(bytes, end));
}

} // namespace

int64_t fatTimeToUnix(uint16_t date, uint16_t time)
{
    // A zero date means none was stored; month and day would both be 0, which mktime() would
    // quietly turn into a day of the year before.
    if (date == 0)
        return 0;
    struct tm t {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 0x0F) - 1;
    t.tm_mday = date & 0x1F;
    // Hours take the top five bits, minutes the next six and two-second steps the last five:
    // 0x8A0F is 17, 16 and 15, so 17:16:30.
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 0x3F;
    t.tm_sec = (time & 0x1F) * 2;
    // -1 lets mktime() work out whether summer time held on that day, as FAT does not record it.
    t.tm_isdst = -1;
    return int64_t(std::mktime(&t));
}

std::u16string FatEntry::name() const
{
    return longName.empty() ? shortNameText(shortName, caseFlags) : longName;
}

std::u16string FatEntry::shortText() const
{
    // No case flags are passed, so the capitals stay as stored, unlike in name().
    return shortNameText(shortName, 0);
}

std::unique_ptr<FatVolume> FatVolume::open(int fd, uint64_t offset, uint64_t length, bool writable)
{
    ByteRange range(fd, offset, length);
    uint8_t boot[512];
    if (!range.read(0, boot, sizeof boot))
        return nullptr;
    // The fit is judged in 512-byte sectors, the unit used for offsets throughout this class.
    // next() relies on this check when it reads the table without testing the range again.
    const BootSector b = BootSector::parse(boot);
    if (!b.isFat() || !b.fitsIn(length / 512))
        return nullptr;
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<FatVolume> volume(new FatVolume(range, b));
    volume->m_writable = writable;
    return volume;
}

// Data clusters are numbered from 2, so the caller must not pass 0 or 1: the 32-bit subtraction
// would wrap. With the data at sector 100 and 8 sectors per cluster, cluster 5 starts at (100 +
// 24) * 512 = 63488.
uint64_t FatVolume::clusterOffset(uint32_t cluster) const
{
    return (m_boot.firstDataSector() + uint64_t(cluster - 2) * m_boot.sectorsPerCluster()) * 512;
}

// Looks up one link, loading the table piece around it if the held one does not cover it. Although
// const, it may replace that piece, so threads sharing a volume must take turns.
uint32_t FatVolume::next(uint32_t cluster) const
{
    if (cluster < 2 || uint64_t(cluster) >= uint64_t(m_boot.clusterCount()) + 2)
        return 0;
    const unsigned bits = m_boot.fatBits();
    // A FAT12 entry is one and a half bytes long: cluster 5 begins at bit 60, halfway through byte
    // 7, and the division gives that byte.
    const uint64_t at = uint64_t(cluster) * bits / 8; // byte of the entry within the table
    const unsigned bytes = bits == 32 ? 4 : 2;         // a FAT12 entry spans two bytes
    if (m_fatPiece.empty() || at < m_fatPieceAt || at + bytes > m_fatPieceAt + m_fatPiece.size()) {
        // The pieces never reach past the table's own entries, which open() found within the range.
        constexpr uint64_t kPiece = 64 * 1024;
        const uint64_t tableBytes = ((uint64_t(m_boot.clusterCount()) + 2) * bits + 7) / 8;
        // Pieces begin at multiples of 64 KiB. FAT32 cluster 20000 has its entry at byte 80000, so
        // the piece runs from 65536 to 131072, or to the table's end if that comes sooner.
        const uint64_t from = at / kPiece * kPiece;
        const uint64_t to = std::min(std::max(from + kPiece, at + bytes), std::max(tableBytes, at + bytes));
        m_fatPiece.resize(size_t(to - from));
        m_fatPieceAt = from;
        if (!m_range.read(uint64_t(m_boot.reservedSectors()) * 512 + from, m_fatPiece.data(), to - from)) {
            // An emptied piece makes the next call read again; otherwise the range set above would
            // pass for loaded. To the caller the failure looks like a chain's end, so one that
            // needs to tell compares with the file's size, as FatFileStream does.
            m_fatPiece.clear();
            return 0;
        }
    }
    const uint8_t *p = m_fatPiece.data() + (at - m_fatPieceAt);
    uint32_t v;
    if (bits == 12) {
        // Two neighbouring entries share a byte. If the two bytes read as 0x1234, an odd cluster
        // takes the upper twelve bits, 0x123, and an even one the lower, 0x234.
        const uint16_t both = le16(p);
        v = (cluster & 1) ? both >> 4 : both & 0xFFF;
        // The value ending in 7 marks a bad cluster and those above it the end of a chain, in all
        // three widths; neither can be followed.
        if (v >= 0xFF7)
            return 0;
    } else if (bits == 16) {
        v = le16(p);
        if (v >= 0xFFF7)
            return 0;
    } else {
        // The top four bits of a FAT32 entry are reserved and no part of the cluster number.
        v = le32(p) & 0x0FFFFFFF;
        if (v >= 0x0FFFFFF7)
            return 0;
    }
    // Free (0), reserved (1) and out-of-range values all become 0, so a non-zero result can go
    // straight to clusterOffset().
    return v >= 2 && uint64_t(v) < uint64_t(m_boot.clusterCount()) + 2 ? v : 0;
}

// Goes through the table with its own buffer, leaving the piece next() holds in place. On false
// the count is partial and must not be used.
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
        // The start divides evenly since first is even: the second FAT12 piece begins at 196608 *
        // 12 / 8 = 294912. The end is rounded up so that half a byte at the table's end is read
        // too.
        const uint64_t from = first * bits / 8, to = ((first + count) * bits + 7) / 8;
        if (!m_range.read(fatStart + from, piece.data(), to - from))
            return false;
        // The first two entries stand for no cluster, so counting starts at 2.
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
    // A table that cannot be read gives 0, just as a full volume does; countFreeClusters() tells
    // the two apart.
    return countFreeClusters(clusters) ? clusters * clusterBytes() : 0;
}

// Gives the start of each run of slots and the length they share. A FAT12 or FAT16 root is one
// fixed run outside the data clusters; other folders, the FAT32 root among them, are chains with
// one run per cluster.
bool FatVolume::folderSlots(uint32_t firstCluster, std::vector<uint64_t> &runs, uint64_t &runBytes) const
{
    runs.clear();
    if (firstCluster == 0 && m_boot.kind() != BootSector::Kind::Fat32) {
        // The fixed root follows the tables: 1 reserved sector and 2 tables of 9 sectors put it at
        // 19 * 512 = 9728.
        runs.push_back((uint64_t(m_boot.reservedSectors()) + uint64_t(m_boot.fatCount()) * m_boot.fatSectors()) * 512);
        runBytes = uint64_t(m_boot.rootDirSectors()) * 512;
        return true;
    }
    uint32_t cluster = firstCluster == 0 ? m_boot.rootCluster() : firstCluster;
    // With 4096-byte clusters the walk below stops after 2097152 / 4096 = 512 runs, even if the
    // chain goes on.
    runBytes = clusterBytes();
    // A chain is followed no further than a folder can reach: a loop in it ends here.
    while (cluster != 0 && runs.size() * runBytes < kMaxFolderBytes) {
        runs.push_back(clusterOffset(cluster));
        cluster = next(cluster);
    }
    return !runs.empty();
}

// Decodes slots in stored order and hands over each file or folder once its short entry is
// reached, with the long name gathered from the slots before it. labelSlot and freeSlot may be
// null; otherwise they must come in as 0, which stands for "none yet", since byte 0 is the boot
// sector and never a slot. On false, found may already have been called for earlier runs.
bool FatVolume::scanFolder(uint32_t firstCluster, const std::function<void(FatEntry &, uint64_t)> &found,
                           uint64_t *labelSlot, uint64_t *freeSlot) const
{
    std::vector<uint64_t> runs;
    uint64_t runBytes = 0;
    if (!folderSlots(firstCluster, runs, runBytes))
        return false;
    std::vector<uint8_t> run(static_cast<size_t>(runBytes));
    // This state lives outside the loop over runs because a long name may begin in one cluster and
    // end in the next.
    std::u16string longName;
    uint8_t longSum = 0;
    unsigned expected = 0; // the order of the long-name piece that must come next
    for (uint64_t start : runs) {
        if (!m_range.read(start, run.data(), runBytes))
            return false;
        for (uint64_t at = 0; at + 32 <= runBytes; at += 32) {
            const uint8_t *e = run.data() + at;
            // 0x00 means no slot from here on was ever used, so the scan ends; 0xE5 is a single
            // deleted slot. Both can take a new entry, and the first one met is remembered.
            if (e[0] == 0x00 || e[0] == 0xE5) {
                if (freeSlot && *freeSlot == 0)
                    *freeSlot = start + at;
                if (e[0] == 0x00)
                    return true;
                // A long name must stand directly before its short entry, so a deleted slot in
                // between drops what was gathered.
                longName.clear();
                expected = 0;
                continue;
            }
            const uint8_t attr = e[0x0B];
            // Long-name pieces carry the label bit 0x08 as well, so this test has to come before
            // the one for labels.
            if ((attr & 0x3F) == 0x0F) {
                // Long-name pieces come last piece first, 13 UTF-16 units each, counting down
                // to 1; a piece out of that order spoils the name.
                const unsigned order = e[0] & 0x3F;
                // 0x40 marks the piece stored first, whose order is also the number of pieces. A
                // 20-letter name has orders 2 and 1: room is made for 26 units, piece 2 fills
                // units 13 to 25 and piece 1 units 0 to 12.
                if (e[0] & 0x40) {
                    longName.assign(order * 13, u'\0');
                    longSum = e[0x0D];
                    expected = order;
                }
                // This also keeps the writes below within longName: expected starts at the number
                // of pieces room was made for and only counts down.
                if (order == 0 || order != expected || e[0x0D] != longSum) {
                    longName.clear();
                    expected = 0;
                    continue;
                }
                // The units lie in three groups, around the attribute, type and checksum bytes at
                // 11 to 13 and the cluster field at 26.
                static const int kUnits[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
                for (int k = 0; k < 13; ++k)
                    longName[(order - 1) * 13 + k] = char16_t(le16(e + kUnits[k]));
                --expected;
                continue;
            }
            if (attr & 0x08) {
                // The first one that owns no cluster names the volume, as other readers take it.
                if (labelSlot && *labelSlot == 0 && !(attr & 0x10) && le16(e + 0x14) == 0 && le16(e + 0x1A) == 0)
                    *labelSlot = start + at;
                longName.clear();
                expected = 0;
                continue;
            }
            FatEntry entry;
            // The long name counts if all its pieces came and its checksum fits this short entry;
            // otherwise it stays empty and name() falls back to the short one. A zero unit ends
            // the text, but a name of exactly 13 units has none and is taken whole.
            if (!longName.empty() && expected == 0 && longSum == shortChecksum(e))
                entry.longName = longName.substr(0, longName.find(u'\0'));
            longName.clear();
            expected = 0;
            std::memcpy(entry.shortName, e, 11);
            // These two lead back to the folder itself and its parent, and would send a caller
            // that walks the tree round in circles.
            if (std::memcmp(e, ".          ", 11) == 0 || std::memcmp(e, "..         ", 11) == 0)
                continue;
            entry.caseFlags = e[0x0C] & 0x18;
            entry.attributes = attr;
            entry.createdTenMs = e[0x0D];
            entry.createdTime = le16(e + 0x0E);
            entry.createdDate = le16(e + 0x10);
            entry.accessedDate = le16(e + 0x12);
            entry.modifiedTime = le16(e + 0x16);
            entry.modifiedDate = le16(e + 0x18);
            // The upper half is read on FAT32 alone, where 0x0001 and 0x0005 make cluster 0x10005;
            // the smaller types have no cluster number there.
            entry.firstCluster = uint32_t(le16(e + 0x1A)) | (m_boot.kind() == BootSector::Kind::Fat32 ? uint32_t(le16(e + 0x14)) << 16 : 0);
            entry.size = entry.folder() ? 0 : le32(e + 0x1C);
            found(entry, start + at);
        }
    }
    return true;
}

// Keeps the fields as stored, where readFolder() converts them. If a later run cannot be read, out
// still holds the entries before it.
bool FatVolume::entries(uint32_t firstCluster, std::vector<FatEntry> &out) const
{
    out.clear();
    return scanFolder(firstCluster, [&](FatEntry &e, uint64_t) { out.push_back(std::move(e)); }, nullptr, nullptr);
}

// Converts names to UTF-8 and times to Unix seconds for the path-based methods, and passes the two
// slot pointers on to scanFolder().
bool FatVolume::readFolder(uint32_t firstCluster, std::vector<RawEntry> &entries, uint64_t *labelSlot,
                           uint64_t *freeSlot) const
{
    entries.clear();
    return scanFolder(firstCluster, [&](FatEntry &e, uint64_t position) {
        RawEntry raw;
        raw.position = position;
        raw.entry.name = utf8Of(e.name());
        // An entry without a name could not be reached by any path, so it is left out.
        if (raw.entry.name.empty())
            return;
        raw.entry.folder = e.folder();
        raw.entry.size = e.size;
        raw.entry.created = fatTimeToUnix(e.createdDate, e.createdTime);
        // FAT stores no time of day for the last access, so it becomes local midnight.
        raw.entry.accessed = fatTimeToUnix(e.accessedDate, 0);
        raw.entry.modified = fatTimeToUnix(e.modifiedDate, e.modifiedTime);
        raw.firstCluster = e.firstCluster;
        entries.push_back(std::move(raw));
    }, labelSlot, freeSlot);
}

// Starts at the root and looks up one path part per folder, the first match winning. An empty path
// or "/" has no parts and gives the root itself, with cluster 0.
bool FatVolume::find(const std::string &path, RawEntry &found) const
{
    found = RawEntry();
    found.entry.folder = true; // the root
    for (const std::string &part : components(path)) {
        // A file with path parts still to come has nothing inside it.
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
    // The entries are filled in after the whole folder has been read, so a failure leaves the list
    // empty.
    if (!find(folder, dir) || !dir.entry.folder || !readFolder(dir.firstCluster, raw, nullptr, nullptr))
        return false;
    for (RawEntry &r : raw)
        entries.push_back(std::move(r.entry));
    return true;
}

// Gives -1 for a missing file, a folder or a failed read, and 0 from the file's end on. A chain
// that ends early yields the bytes it had, so the count may be short, where FatFileStream::read()
// would give -1.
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
    // Whole clusters before the offset are skipped by their links alone: offset 10000 with
    // 4096-byte clusters skips 2 and starts 1808 bytes into the third.
    uint64_t skip = offset / cb;
    for (uint64_t steps = 0; skip > 0 && cluster != 0; --skip, ++steps)
        cluster = next(cluster);
    uint64_t done = 0, within = offset % cb;
    auto *out = static_cast<uint8_t *>(buffer);
    uint64_t steps = 0;
    // The step limit stops a chain that loops, since a sound one cannot have more links than the
    // volume has clusters.
    while (done < length && cluster >= 2 && steps++ <= m_boot.clusterCount()) {
        const uint64_t n = std::min(cb - within, length - done);
        if (!m_range.read(clusterOffset(cluster) + within, out + done, n))
            return -1;
        done += n;
        // The offset inside a cluster applies to the first one; those after it are read from their
        // start.
        within = 0;
        cluster = next(cluster);
    }
    return int64_t(done);
}

std::string FatVolume::label() const
{
    // The root folder's label entry alone: systems write the boot sector's copy inconsistently
    // (some never clear it), and none shows it.
    std::vector<RawEntry> entries;
    uint64_t slot = 0;
    uint8_t e[32];
    // The walk is done for the slot it finds; the entries gathered on the way are not used.
    if (readFolder(0, entries, &slot, nullptr) && slot && m_range.read(slot, e, sizeof e))
        return labelText(e);
    return std::string();
}

// Checks the name and finds a slot before anything is written, so a refused name or a full root
// folder leaves the volume untouched. Then come the boot sector and its copy, and the root
// folder's entry last.
bool FatVolume::setLabel(const std::string &label)
{
    if (!m_writable || label.size() > 11)
        return false;
    // Control characters are turned away before strchr(), which would otherwise find a zero byte
    // at the end of its list. Bytes above 0x7F fail one of the first two tests, whether char is
    // signed or not.
    for (char c : label)
        if (c < 0x20 || c >= 0x7F || (c >= 'a' && c <= 'z') || std::strchr("\"*+,./:;<=>?[\\]|", c))
            return false;
    char field[11];
    std::memset(field, ' ', sizeof field);
    // "NO NAME" is what a boot sector customarily holds when there is no label; the blanks set
    // before pad it to eleven.
    std::memcpy(field, label.empty() ? "NO NAME" : label.c_str(), label.empty() ? 7 : label.size());

    std::vector<RawEntry> entries;
    uint64_t labelSlot = 0, freeSlot = 0;
    if (!readFolder(0, entries, &labelSlot, &freeSlot))
        return false;
    if (!label.empty() && labelSlot == 0 && freeSlot == 0)
        return false; // a full root folder: nowhere to keep the name
    // The boot sector and its copy carry the name too; the root folder's entry is what systems show.
    const bool fat32 = m_boot.kind() == BootSector::Kind::Fat32;
    // These are byte positions, whereas the list of the same name in grow() holds sector numbers.
    std::vector<uint64_t> boots = {0};
    if (fat32 && m_boot.backupBootSector() != 0 && m_boot.backupBootSector() < m_boot.reservedSectors())
        boots.push_back(uint64_t(m_boot.backupBootSector()) * 512);
    for (uint64_t at : boots) {
        uint8_t boot[512];
        if (!m_range.read(at, boot, sizeof boot))
            return false;
        // FAT32 has more fields ahead of the label, which moves it and its 0x29 marker further on
        // than in FAT12 and FAT16.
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
            // Changing the first byte is enough to delete the entry; removing a label that is not
            // there succeeds without a write.
            e[0] = 0xE5;
            if (!m_range.write(labelSlot, e, sizeof e))
                return false;
        }
    } else {
        // An existing label is overwritten where it lies, so the folder does not end up with two.
        const uint64_t slot = labelSlot ? labelSlot : freeSlot;
        if (!m_range.read(slot, e, sizeof e))
            return false;
        // Clearing the slot sets its cluster fields to 0, which scanFolder() requires of a label,
        // and removes what a deleted entry left behind.
        std::memset(e, 0, sizeof e);
        std::memcpy(e, field, sizeof field);
        e[0x0B] = 0x08;
        const std::time_t now = std::time(nullptr);
        struct tm t {};
        localtime_r(&now, &t);
        // Packs the fields the way fatTimeToUnix() takes them apart: 17:16:30 becomes 0x8A0F, and
        // an odd second is rounded down.
        const uint16_t time = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
        const uint16_t date = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
        jobs::putLe16(e + 0x16, time);
        jobs::putLe16(e + 0x18, date);
        if (!m_range.write(slot, e, sizeof e))
            return false;
    }
    return m_range.sync();
}

// Works on the tables before any boot sector gets the new length, so a failure there leaves the
// old length in force. m_boot is not updated: sizeBytes() and the other methods go by the old
// count until the volume is opened again.
bool FatVolume::grow(uint64_t totalSectors)
{
    const jobs::BootSector &b = m_boot;
    // Shrinking is refused, and the total must fit the boot sector's 32-bit count. The last test
    // guards the division that follows.
    if (!m_writable || totalSectors < b.totalSectors() || totalSectors > 0xFFFFFFFFull || b.sectorsPerCluster() == 0)
        return false;
    // Sectors left over that do not fill a cluster belong to none.
    const uint64_t clusters = (totalSectors - b.firstDataSector()) / b.sectorsPerCluster();
    // The tables are not enlarged, so they set the limit: 256 sectors of 16-bit entries hold
    // 65536, less the first two, which leaves 65534 clusters.
    if (clusters > uint64_t(b.fatSectors()) * 512 * 8 / b.fatBits() - 2)
        return false;

    // Entries for the new clusters lie past the old end, where a formatter leaves zeros but
    // nothing promises it.
    if (clusters > b.clusterCount()) {
        const uint64_t firstBit = (uint64_t(b.clusterCount()) + 2) * b.fatBits();
        const uint64_t endBit = (clusters + 2) * b.fatBits();
        const uint64_t firstByte = firstBit / 8, endByte = (endBit + 7) / 8;
        std::vector<uint8_t> part(size_t(endByte - firstByte));
        for (uint32_t f = 0; f < b.fatCount(); ++f) {
            const uint64_t fatStart = (b.reservedSectors() + uint64_t(f) * b.fatSectors()) * 512;
            if (!m_range.read(fatStart + firstByte, part.data(), part.size()))
                return false;
            // A FAT12 entry may share its first byte with the last old entry.
            if (firstBit % 8)
                part[0] &= uint8_t(0xFF >> (8 - firstBit % 8));
            if (endBit % 8)
                part.back() &= uint8_t(0xFF << (endBit % 8));
            if (b.fatBits() == 32) {
                // The top four bits of each FAT32 entry are reserved: kept as they are.
                for (size_t i = 0; i + 3 < part.size(); i += 4)
                    part[i + 3] &= 0xF0;
            }
            if (!m_range.write(fatStart + firstByte, part.data(), part.size()))
                return false;
        }
    }

    // A FAT32 keeps a copy of its boot sector, and each has an FS information sector after it
    // whose free count learns the clusters added (unless it says it does not know).
    std::vector<uint64_t> boots = {0};
    if (b.kind() == BootSector::Kind::Fat32 && b.backupBootSector() != 0 && b.backupBootSector() < b.reservedSectors())
        boots.push_back(b.backupBootSector());
    // The smaller of the two is taken off so that the unsigned result is 0, not a huge number, if
    // the new count is not above the old.
    const uint64_t added = clusters - std::min<uint64_t>(clusters, b.clusterCount());
    for (uint64_t at : boots) {
        uint8_t sector[512];
        if (!m_range.read(at * 512, sector, sizeof sector))
            return false;
        if (at != 0 && !BootSector::parse(sector).isFat())
            continue; // no copy there to keep in step
        BootSector::writeFatTotalSectors(sector, totalSectors);
        if (!m_range.write(at * 512, sector, sizeof sector))
            return false;
        // The information sector is counted from its own boot sector: with number 1 and the copy
        // at sector 6, the copy's lies at sector 7.
        const uint64_t info = at + b.fsInfoSector();
        if (b.kind() != BootSector::Kind::Fat32 || b.fsInfoSector() == 0 || info >= b.reservedSectors())
            continue;
        if (!m_range.read(info * 512, sector, sizeof sector))
            return false;
        // The stored count is changed if both signatures match, it is known, and the sum does not
        // exceed the clusters there are: 1000 free and 200 added give 1200. Otherwise the sector
        // is left as it is and growing goes on, since drivers take this count as a hint.
        const uint32_t freeCount = jobs::le32(sector + 0x1E8);
        if (jobs::le32(sector) != 0x41615252 || jobs::le32(sector + 0x1E4) != 0x61417272 || freeCount == 0xFFFFFFFF
            || freeCount + added > clusters)
            continue;
        jobs::putLe32(sector + 0x1E8, uint32_t(freeCount + added));
        if (!m_range.write(info * 512, sector, sizeof sector))
            return false;
    }
    return m_range.sync();
}

} // namespace volumes
} // namespace velnar
