#include "JournalRecovery.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Journal.h"
#include "Layout.h"
#include "MoveProof.h"
#include "MoveSums.h"
#include "RegularFile.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"
#include "jobs/UndoLog.h"
#include "volumes/ByteRange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace velnar {

namespace {

using Sectors = std::vector<std::pair<uint64_t, std::array<uint8_t, 512>>>;

std::string sectors(uint64_t bytes)
{
    return std::to_string(bytes / kSectorSize);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// [at, at+length) within [from, to).
bool inside(uint64_t at, uint64_t length, uint64_t from, uint64_t to)
{
    return at >= from && at <= to && length <= to - at;
}

bool aligned(uint64_t a, uint64_t b = 0)
{
    return a % kSectorSize == 0 && b % kSectorSize == 0;
}

// The table the image holds with over in place of its own sectors there; read learns every
// sector the reader took.
int tableWith(DiskImage &image, const Sectors &over, DiskTable &table, std::set<uint64_t> *read = nullptr)
{
    return MbrCodec::readTable(image.size() / kSectorSize, [&](uint64_t s, uint8_t *out) {
        if (read)
            read->insert(s);
        for (const auto &o : over) {
            if (o.first == s) {
                std::copy(o.second.begin(), o.second.end(), out);
                return true;
            }
        }
        return image.readSectors(s, out, 1) == VE_OK;
    }, table);
}

// The data partitions of a table (no container), as [start, end) in bytes.
std::vector<std::pair<uint64_t, uint64_t>> partitionsOf(const DiskTable &table)
{
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (size_t i = 0; i < table.slots.size(); ++i)
        if (table.slots[i].type && int(i) != table.extendedSlot)
            out.push_back({table.slots[i].start * kSectorSize, (table.slots[i].start + table.slots[i].length) * kSectorSize});
    for (const TableEntry &e : table.logicals)
        out.push_back({e.start * kSectorSize, (e.start + e.length) * kSectorSize});
    return out;
}

// The image's layout with the record's sectors in place of its own; a reason when the table
// cannot be read (unreadable) or the record writes a sector no part of it.
std::string layoutWith(DiskImage &image, const JournalRecord &r, const char *unreadable, Layout &layout)
{
    DiskTable table;
    std::set<uint64_t> read;
    if (tableWith(image, r.sectors, table, &read) != VE_OK)
        return unreadable;
    for (const auto &s : r.sectors)
        if (!read.count(s.first))
            return "it would write sector " + std::to_string(s.first) + ", which is no part of the partition table";
    layout.sizeBytes = image.size();
    layout.setTable(table);
    return std::string();
}

// Writes the record's table sectors and its drive letters, once the rest of its work is done.
int writeTable(DiskImage &image, const JournalRecord &r, const std::string &sidecarPath)
{
    int rc = VE_OK;
    for (size_t i = 0; rc == VE_OK && i < r.sectors.size(); ++i)
        rc = image.writeSectors(r.sectors[i].first, r.sectors[i].second.data(), 1);
    if (rc == VE_OK)
        rc = image.flush();
    if (rc == VE_OK && r.hasSidecar && !Sidecar::writeText(sidecarPath, r.sidecar))
        rc = VE_WRITE_DISK;
    return rc;
}

bool crcAt(DiskImage &image, const JournalSample &s, uint32_t &crc)
{
    uint8_t bytes[Journal::kSampleBytes];
    if (s.length == 0 || s.length > sizeof bytes || image.read(s.at, bytes, s.length) != VE_OK)
        return false;
    crc = Journal::checksum(bytes, s.length);
    return true;
}

std::string checkSamples(DiskImage &image, const JournalRecord &r)
{
    for (const JournalSample &s : r.samples) {
        uint32_t crc = 0;
        if (!inside(s.at, s.length, 0, image.size()) || !crcAt(image, s, crc))
            return "it names bytes outside the image";
        if (!s.accepts(crc))
            return "the image does not hold what the journal expects at sector " + sectors(s.at);
    }
    return std::string();
}

// Whether the record samples something inside [from, to).
bool sampledIn(const JournalRecord &r, uint64_t from, uint64_t to)
{
    return std::any_of(r.samples.begin(), r.samples.end(),
                       [&](const JournalSample &s) { return inside(s.at, s.length, from, to); });
}

// Each table sector the record writes is sampled as the image holds it now or as the record
// brings it: a sector changed in the record after it was written has no sample of its own.
std::string checkTableSamples(const JournalRecord &r)
{
    bool mbr = false;
    for (const auto &sector : r.sectors) {
        mbr = mbr || sector.first == 0;
        const uint32_t crc = Journal::checksum(sector.second.data(), sector.second.size());
        const bool sampled = std::any_of(r.samples.begin(), r.samples.end(), [&](const JournalSample &s) {
            return s.at == sector.first * kSectorSize && s.length == kSectorSize && s.count == 2 && s.crc[1] == crc;
        });
        if (!sampled)
            return "it would write sector " + std::to_string(sector.first) + ", which it holds no sample of";
    }
    if (!mbr && !sampledIn(r, 0, kSectorSize))
        return "it holds no sample of the partition table";
    return std::string();
}

// Why the record lacks what its kind needs to prove that the image is its own (empty when it
// has it): a record cannot be acted on for what it does not tell.
std::string missingSamples(DiskImage &image, const JournalRecord &r, const std::vector<uint8_t> &backup)
{
    switch (r.kind) {
    case JournalRecord::None:
        return std::string();
    case JournalRecord::Move: {
        // Its moved bytes prove themselves (MoveProof).
        if (!sampledIn(r, 0, kSectorSize))
            return "it holds no sample of the partition table";
        return std::string();
    }
    case JournalRecord::Commit: {
        std::string why = checkTableSamples(r);
        if (!why.empty())
            return why;
        if (r.writeBack && !sampledIn(r, r.writeBackAt, r.writeBackAt + r.writeBackLength))
            return "it holds no sample of what it writes back";
        if (r.untouched.empty())
            for (const auto &range : Journal::namedAnew(image, r.sectors))
                if (!sampledIn(r, range.first, range.second) && !(r.sumsAt == range.first && !r.sums.empty()))
                    return "it holds no sample of the data its table points at from sector " + sectors(range.first);
        return std::string();
    }
    case JournalRecord::Resize: {
        // The blocks it puts back prove themselves by the sums in its undo log.
        const std::string why = checkTableSamples(r);
        if (!why.empty())
            return why;
        return r.undoId ? std::string() : "it holds no sum of what its undo log puts back";
    }
    case JournalRecord::Patch: {
        // Each sector of a patch has its sample, as it was and as the backup writes it.
        if (!r.sectors.empty()) {
            const std::string why = checkTableSamples(r);
            if (!why.empty())
                return why;
        }
        // It samples the sectors it writes, each once, and the MBR as it stays beside a table
        // sector of its own; nothing else. A sample of another sector could only serve to make
        // the patch look begun, where the image holding it tells nothing of the patch.
        std::set<uint64_t> writes, sampled;
        for (const auto &e : r.extents)
            for (uint64_t at = 0; at < e.second; at += kSectorSize)
                writes.insert(e.first + at);
        bool mbr = false;
        for (const auto &sector : r.sectors) {
            writes.insert(sector.first * kSectorSize);
            mbr = mbr || sector.first == 0;
        }
        for (const JournalSample &s : r.samples) {
            const bool own = s.length == kSectorSize
                && (writes.count(s.at) || (s.at == 0 && !mbr && !r.sectors.empty() && s.count == 1));
            if (!own)
                return "it samples sector " + sectors(s.at) + ", which it does not write";
            if (!sampled.insert(s.at).second)
                return "it samples sector " + sectors(s.at) + " twice";
        }
        uint64_t from = 0;
        bool changes = false;
        for (const auto &e : r.extents) {
            for (uint64_t at = 0; at < e.second; at += kSectorSize) {
                const auto s = std::find_if(r.samples.begin(), r.samples.end(), [&](const JournalSample &t) {
                    return t.at == e.first + at && t.length == kSectorSize;
                });
                if (s == r.samples.end())
                    return "it holds no sample of sector " + sectors(e.first + at) + ", which it changes";
                if (s->count != 2 || from + at + kSectorSize > backup.size()
                    || Journal::checksum(backup.data() + from + at, kSectorSize) != s->crc[1])
                    return "its bytes for sector " + sectors(s->at) + " are not those it sampled";
                // A sector whose old and new bytes are the same proves nothing: any image that
                // holds them looks as if the patch had been written there.
                changes = changes || s->crc[0] != s->crc[1];
            }
            from += e.second;
        }
        return changes ? std::string() : "it holds no sample of a sector it changes";
    }
    }
    return std::string();
}

std::string checkMove(DiskImage &image, const JournalRecord &r, const std::vector<uint8_t> &backup)
{
    const uint64_t size = image.size();
    if (r.done > r.length || !aligned(r.src, r.dst) || !aligned(r.length, r.partStart)
        || !aligned(r.partLength) || r.partLength == 0 || !inside(r.src, r.length, 0, size)
        || !inside(r.dst, r.length, 0, size))
        return "its move lies outside the image";
    const uint64_t spanFrom = std::min(r.src, r.dst), spanTo = std::max(r.src, r.dst) + r.length;
    if (backup.size() > Journal::kBackupBytes
        || (!r.sectionLength && !backup.empty() && !inside(r.backupAt, backup.size(), spanFrom, spanTo)))
        return "the bytes it keeps belong outside its move";
    const std::string lanes = jobs::laneFault(r, backup.size());
    if (!lanes.empty())
        return lanes;
    if (r.hiddenSector && r.hiddenSector * kSectorSize != r.partStart)
        return "it would tell a boot sector of another place";
    // The only sectors a move brings are those of the table its own move overwrote: inside
    // the place its partition moved to (a repair's record keeps the first move's).
    const uint64_t shift = r.dst > r.src ? r.dst - r.src : r.src - r.dst;
    const uint64_t firstTo = (r.dst > r.src) != r.repair ? r.partStart + shift : r.partStart - std::min(r.partStart, shift);
    for (const auto &sector : r.sectors)
        if (sector.first == 0 || !inside(sector.first * kSectorSize, kSectorSize, firstTo, firstTo + r.partLength))
            return "it would write sector " + std::to_string(sector.first) + ", which its move did not overwrite";
    // The partition it names, in the table as it was before the move (its own overwritten
    // sectors put back), and the free run around it, which the whole move must stay in.
    Layout layout;
    const std::string why = layoutWith(image, r, "the image's partition table cannot be read", layout);
    if (!why.empty())
        return why;
    const Partition *p = layout.partitionAt(r.partStart / kSectorSize);
    if (!p || p->length * kSectorSize != r.partLength)
        return "no partition of the image starts at sector " + sectors(r.partStart) + " with its length";
    // A move takes its partition whole. Its repair brings back the run the move had carried,
    // which begins at the edge the move set out from: the front for a move left, which the
    // repair takes right.
    const bool whole = !r.repair && r.src == r.partStart && r.length == r.partLength;
    const bool run = r.repair && inside(r.dst, r.length, r.partStart, r.partStart + r.partLength)
        && (r.dst > r.src ? r.dst == r.partStart : r.dst + r.length == r.partStart + r.partLength);
    if (!whole && !run)
        return "its move is not of the partition at sector " + sectors(r.partStart);
    uint64_t from = 0, to = 0;
    layout.spaceAround(*p, from, to);
    if (!inside(r.src, r.length, from * kSectorSize, to * kSectorSize)
        || !inside(r.dst, r.length, from * kSectorSize, to * kSectorSize))
        return "its move reaches past the free space around the partition at sector " + sectors(r.partStart);
    return std::string();
}

// The chunk at of [writeBackAt, +writeBackLength), from the image (fd < 0) or the file.
bool chunkSum(DiskImage &image, const JournalRecord &r, int fd, const JournalSum &chunk, std::vector<uint8_t> &bytes,
              uint32_t &crc)
{
    bytes.resize(size_t(chunk.length));
    if (fd < 0 ? image.read(r.writeBackAt + chunk.at, bytes.data(), chunk.length) != VE_OK
               : volumes::ByteRange::readAt(fd, chunk.at, bytes.data(), chunk.length) != 0)
        return false;
    crc = MoveSums::extend(0, bytes.data(), chunk.length, false);
    return true;
}

// Every byte a write-back writes from the file open on fd: the file holds them all, and each
// chunk of the partition holds what it held or what the file brings; but for the one chunk a
// write cut short, which begins with the file's bytes.
std::string checkWriteBack(DiskImage &image, const JournalRecord &r, int fd)
{
    const std::vector<JournalSum> &was = r.writeBackWas, &is = r.writeBackIs;
    bool same = was.size() == is.size() && MoveSums::sound(is, r.writeBackLength)
        && MoveSums::covers(is, 0, r.writeBackLength);
    for (size_t i = 0; same && i < was.size(); ++i)
        same = was[i].at == is[i].at && was[i].length == is[i].length;
    if (!same)
        return "it holds no sum of what it writes back";
    std::vector<uint8_t> file, now;
    bool cut = false;
    for (size_t i = 0; i < is.size(); ++i) {
        uint32_t crc = 0;
        if (!chunkSum(image, r, fd, is[i], file, crc) || crc != is[i].crc)
            return "the file it writes back from does not hold what it did";
        if (!chunkSum(image, r, -1, is[i], now, crc))
            return "the partition it writes back over cannot be read";
        if (crc == is[i].crc || crc == was[i].crc)
            continue;
        if (!cut && std::memcmp(now.data(), file.data(), kSectorSize) == 0) {
            cut = true;
            continue;
        }
        return "the partition it writes back over does not hold what it held nor what it writes, at sector "
            + sectors(r.writeBackAt + is[i].at);
    }
    return std::string();
}

std::string checkCommit(DiskImage &image, const JournalRecord &r)
{
    // The table it writes must be one the engine would write, at that table's own places.
    DiskTable result;
    if (tableWith(image, r.sectors, result) != VE_OK)
        return "the partition table it writes is not a sound one";
    std::set<uint64_t> places;
    for (const SectorImage &s : MbrCodec::encodeTable(result, [&](uint64_t s, uint8_t *out) {
             return image.readSectors(s, out, 1) == VE_OK;
         }))
        places.insert(s.sector);
    std::set<uint64_t> seen;
    for (const auto &s : r.sectors)
        if (!places.count(s.first) || !seen.insert(s.first).second)
            return "it would write sector " + std::to_string(s.first) + ", which is no part of the partition table";
    if (r.sidecar.size() > (1u << 20))
        return "its drive letters are too long";
    if (r.writeBack) {
        // A volume written back is a partition's whole: the one its table names there, and the
        // one the record names, which the volume was made for. Any other partition of the
        // table would get a volume of the same length that is not its own.
        bool whole = false;
        for (const auto &p : partitionsOf(result))
            whole = whole || (p.first == r.writeBackAt && p.second - p.first == r.writeBackLength);
        if (!aligned(r.writeBackAt, r.writeBackLength) || !whole || !inside(r.writeBackAt, r.writeBackLength, 0, image.size()))
            return "what it writes back is not the partition its table names there";
        if (r.writeBackAt != r.partStart || r.writeBackLength != r.partLength)
            return "what it writes back at sector " + sectors(r.writeBackAt) + " is not the partition it names";
        const std::string path = Journal::writeBackFor(image.path());
        std::string why;
        int fd = -1;
        const RegularFile::Own own = RegularFile::openOwn(path, why, &fd);
        if (own != RegularFile::Own::Yes)
            return own == RegularFile::Own::Missing ? "the file it writes back from, " + path + ", is missing" : why;
        struct stat st {};
        bool same = ::fstat(fd, &st) == 0 && uint64_t(st.st_size) >= r.writeBackLength;
        // The file must still hold what the record saw in it.
        for (const JournalSample &s : r.samples) {
            if (!same || s.count != 2 || !inside(s.at, s.length, r.writeBackAt, r.writeBackAt + r.writeBackLength))
                continue;
            uint8_t bytes[Journal::kSampleBytes];
            same = s.length <= sizeof bytes && volumes::ByteRange::readAt(fd, s.at - r.writeBackAt, bytes, s.length) == 0
                && Journal::checksum(bytes, s.length) == s.crc[1];
        }
        why = same ? checkWriteBack(image, r, fd) : "the file it writes back from does not hold what it did";
        ::close(fd);
        return why;
    }
    return std::string();
}

std::string checkPatch(DiskImage &image, const JournalRecord &r, const std::vector<uint8_t> &backup)
{
    // The partition it names is one of the table it leaves (the one the image has, or the one
    // its own sectors write), and those sectors are the table's own.
    Layout layout;
    const std::string why = layoutWith(image, r, "the partition table it leaves is not a sound one", layout);
    if (!why.empty())
        return why;
    if (r.sidecar.size() > (1u << 20))
        return "its drive letters are too long";
    // A patch writes no volume back: the sums of one would only serve to make it look begun.
    if (r.writeBack || !r.writeBackWas.empty() || !r.writeBackIs.empty())
        return "it names a volume to write back, which a change of a file system's metadata never does";
    DiskTable table;
    if (tableWith(image, r.sectors, table) != VE_OK)
        return "the image's partition table cannot be read";
    bool named = false;
    for (const auto &p : partitionsOf(table))
        named = named || (p.first == r.partStart && p.second - p.first == r.partLength);
    if (!named || r.partLength == 0)
        return "no partition of the image starts at sector " + sectors(r.partStart) + " with its length";
    uint64_t total = 0;
    for (const auto &e : r.extents) {
        if (!aligned(e.first, e.second) || !inside(e.first, e.second, r.partStart, r.partStart + r.partLength)
            || !inside(e.first, e.second, 0, image.size()))
            return "it writes outside the partition it names";
        total += e.second;
    }
    if (total != backup.size())
        return "it does not hold the bytes it writes";
    return std::string();
}

std::string checkResize(DiskImage &image, const JournalRecord &r)
{
    if (r.undoLength == 0 || !aligned(r.undoAt, r.undoLength) || !inside(r.undoAt, r.undoLength, 0, image.size()))
        return "its resize lies outside the image";
    if (r.partStart != r.undoAt)
        return "its resize is not of the partition it names";
    if (r.sidecar.size() > (1u << 20))
        return "its drive letters are too long";
    // The table it writes back (its sectors at their own places), in which a partition starts
    // where the resizer worked, and the range the resizer had reaches no further than the free
    // space after it (where a grow takes its room).
    Layout layout;
    const std::string why = layoutWith(image, r, "the partition table it writes back is not a sound one", layout);
    if (!why.empty())
        return why;
    const Partition *p = layout.partitionAt(r.undoAt / kSectorSize);
    if (!p)
        return "no partition of the image starts at sector " + sectors(r.undoAt);
    uint64_t from = 0, to = 0;
    layout.spaceAround(*p, from, to);
    if (!inside(r.undoAt, r.undoLength, from * kSectorSize, to * kSectorSize))
        return "its resize reaches past the free space around the partition at sector " + sectors(r.undoAt);
    return std::string();
}

// The undo log a Resize record needs: whole, the one it names, and every block it keeps as it
// was or as a write of the resizer left it. The log is made before the record, so a log that
// is missing or cut short was lost since: nothing is put back without it.
std::string checkUndoLog(DiskImage &image, const JournalRecord &r)
{
    const std::string path = Journal::undoLogFor(image.path());
    std::string why;
    int fd = -1;
    switch (RegularFile::openOwn(path, why, &fd)) {
    case RegularFile::Own::Missing:
        return "its undo log " + path + " is missing";
    case RegularFile::Own::No:
        return why;
    case RegularFile::Own::Yes:
        break;
    }
    // The very file the repair replays.
    why = jobs::UndoLog::mismatch(image, fd, r.undoAt, r.undoLength, r.undoId, "its undo log " + path);
    ::close(fd);
    return why;
}

// Puts back what the resizer changed, from its undo log, then the table it had.
int replayResize(DiskImage &image, const JournalRecord &r, const std::string &sidecarPath, uint64_t &restored)
{
    std::string why;
    int fd = -1;
    if (RegularFile::openOwn(Journal::undoLogFor(image.path()), why, &fd) != RegularFile::Own::Yes)
        return VE_OPEN_DISK;
    // The very file just checked, not whatever its name leads to now.
    const int rc = jobs::UndoLog::replay(image, fd, r.undoAt, r.undoLength, &restored);
    ::close(fd);
    return rc == VE_OK ? writeTable(image, r, sidecarPath) : rc;
}

// Moves what lies at path aside and says so; a journal object on it lets go first. A journal
// keeps only its record (Journal::setAside).
void setAside(const std::string &path, const std::string &why, std::vector<std::string> &report, bool journal = false)
{
    const std::string to = journal ? Journal::setAside(path) : RegularFile::setAside(path);
    if (to.empty())
        report.push_back("left " + path + " alone (" + why + "), but could not set it aside; the image is left as it is");
    else
        report.push_back("set aside " + path + " as " + nameOf(to) + ": " + why + "; the image is left as it is");
}

// The engine's fixed names beside an image hold only its own regular files: a link there (or,
// at the sidecar's temporary name, which a commit writes, a file of another user or one with a
// second name) is moved aside before anything could follow it. A FIFO, a socket or a folder is
// left where it is; it is never opened in a way that waits. The files a repair reads are judged
// with the journal's record (leftovers()).
void sweepFixedNames(const std::string &imagePath, const std::string &journalPath, const std::string &sidecarPath,
                     std::vector<std::string> &report)
{
    std::vector<std::string> names = Journal::filesFor(imagePath);
    names.insert(names.end(), {journalPath, sidecarPath, sidecarPath + ".tmp"});
    for (const std::string &path : names) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        std::string why;
        if (S_ISLNK(st.st_mode)) {
            why = "it is a link";
        } else if (S_ISREG(st.st_mode) && path == sidecarPath + ".tmp") {
            const int fd = RegularFile::open(path, O_RDONLY | O_NOFOLLOW);
            if (fd >= 0 && RegularFile::ownFile(fd, why)) {
                // The sidecar's own temporary file, left by a commit that stopped before its
                // rename: no commit is under way now, and a replay makes it again.
                RegularFile::removeIfSame(path, fd);
                why.clear();
            }
            if (fd >= 0)
                ::close(fd);
        }
        if (!why.empty())
            setAside(path, why, report);
    }
}

int replayCommit(DiskImage &image, const JournalRecord &r, const std::string &sidecarPath)
{
    int rc = VE_OK;
    if (r.writeBack) {
        std::string why;
        int fd = -1;
        if (RegularFile::openOwn(Journal::writeBackFor(image.path()), why, &fd) != RegularFile::Own::Yes)
            return VE_OPEN_DISK;
        // The very file just checked, not whatever its name leads to now.
        DiskImage file;
        rc = file.open("/proc/self/fd/" + std::to_string(fd), false);
        if (rc == VE_OK)
            rc = jobs::copyBlocks(file, 0, image, r.writeBackAt, r.writeBackLength, jobs::Progress());
        ::close(fd);
    }
    return rc == VE_OK ? writeTable(image, r, sidecarPath) : rc;
}

int replayPatch(DiskImage &image, const JournalRecord &r, const std::vector<uint8_t> &backup,
                const std::string &sidecarPath)
{
    // The entry first: the volume never claims more than its partition holds.
    if (!r.sectors.empty()) {
        const int rc = writeTable(image, r, sidecarPath);
        if (rc != VE_OK)
            return rc;
    }
    uint64_t from = 0;
    for (const auto &e : r.extents) {
        const int rc = image.write(e.first, backup.data() + from, e.second);
        if (rc != VE_OK)
            return rc;
        from += e.second;
    }
    return image.flush();
}

// The data a Commit's table points at, which a move put there: every byte of it as the move's
// sums say.
std::string checkPlacedSums(DiskImage &image, const JournalRecord &r)
{
    if (!MoveSums::sound(r.sums, image.size() - std::min(image.size(), r.sumsAt)))
        return "its sums lie outside the image";
    std::vector<uint8_t> buffer;
    for (const JournalSum &s : r.sums) {
        uint32_t crc = 0;
        for (uint64_t at = s.at; at < s.at + s.length;) {
            const uint64_t n = std::min<uint64_t>(uint64_t(1) << 20, s.at + s.length - at);
            buffer.resize(size_t(n));
            if (image.read(r.sumsAt + at, buffer.data(), n) != VE_OK)
                return "the data its table points at cannot be read at sector " + sectors(r.sumsAt + at);
            crc = MoveSums::extend(crc, buffer.data(), n, r.hiddenSector != 0);
            at += n;
        }
        if (crc != s.crc)
            return "the image does not hold the data its table points at, from sector " + sectors(r.sumsAt + s.at);
    }
    return std::string();
}

bool began(DiskImage &image, const JournalRecord &r)
{
    // A patch, or a volume written back with its table: begun once any of it is not as it was.
    if (r.kind == JournalRecord::Patch || (r.writeBack && !r.writeBackWas.empty())) {
        for (const JournalSample &s : r.samples) {
            uint32_t crc = 0;
            if (!crcAt(image, s, crc) || crc != s.crc[0])
                return true;
        }
        std::vector<uint8_t> bytes;
        for (const JournalSum &chunk : r.writeBackWas) {
            uint32_t crc = 0;
            if (!chunkSum(image, r, -1, chunk, bytes, crc) || crc != chunk.crc)
                return true;
        }
        return false;
    }
    if (r.untouched.empty())
        return true;
    for (const JournalSample &s : r.untouched) {
        uint32_t crc = 0;
        if (!crcAt(image, s, crc) || !s.accepts(crc))
            return true;
    }
    return false;
}

// The files a repair reads that lie beside the image once no record needs them: left by a kill
// between their making and the record that needs them, or after the record that was done with
// them. The engine's own go; another's (a second name of a file, another user's) is set aside.
// With keep (beside a journal set aside) each is set aside with it, for a person to look at.
void leftovers(const std::string &imagePath, bool keep, std::vector<std::string> &report)
{
    for (const std::string &path : Journal::filesFor(imagePath)) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue; // a link was set aside already; a FIFO or a folder is never opened
        std::string why;
        int fd = -1;
        if (keep) {
            setAside(path, "it belongs to the journal set aside", report);
        } else if (RegularFile::openOwn(path, why, &fd) == RegularFile::Own::Yes) {
            RegularFile::removeIfSame(path, fd);
            ::close(fd);
        } else if (!why.empty()) {
            const std::string to = RegularFile::setAside(path);
            report.push_back(to.empty() ? "left " + path + " alone (" + why + ")"
                                        : "set aside " + path + " as " + nameOf(to) + ": " + why);
        }
    }
}

} // namespace

std::string JournalRecovery::mismatch(DiskImage &image, const JournalRecord &r, const std::vector<uint8_t> &backup)
{
    std::string why;
    switch (r.kind) {
    case JournalRecord::None:
        break;
    case JournalRecord::Move:
        why = checkMove(image, r, backup);
        break;
    case JournalRecord::Commit:
        why = checkCommit(image, r);
        break;
    case JournalRecord::Patch:
        why = checkPatch(image, r, backup);
        break;
    case JournalRecord::Resize:
        why = checkResize(image, r);
        break;
    }
    // A link or another's file where the repair would read is refused before anything else.
    const std::string file = Journal::fileFor(image.path(), r);
    if (why.empty() && !file.empty() && RegularFile::openOwn(file, why) == RegularFile::Own::No)
        return why;
    if (why.empty())
        why = missingSamples(image, r, backup);
    if (!why.empty())
        return why;
    why = checkSamples(image, r);
    if (why.empty() && r.kind == JournalRecord::Resize)
        why = checkUndoLog(image, r);
    if (why.empty() && r.kind == JournalRecord::Move)
        why = MoveProof(image, r, backup).fault();
    if (why.empty() && r.kind == JournalRecord::Commit)
        why = checkPlacedSums(image, r);
    return why;
}

int JournalRecovery::run(DiskImage &image, Journal &journal, const std::string &sidecarPath,
                         std::vector<std::string> &report, bool *completed)
{
    report.clear();
    if (completed)
        *completed = false;
    sweepFixedNames(image.path(), journal.path(), sidecarPath, report);
    struct stat st {};
    if (::lstat(journal.path().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A FIFO, a socket or a folder: never opened, never moved. No journal can be made
        // under its name; the engine offers only what reads the disk while it is there.
        journal.forget();
        return VE_OK;
    }
    JournalRecord record;
    std::vector<uint8_t> backup;
    std::string why;
    switch (Journal::examine(journal.path(), record, backup, why)) {
    case Journal::Found::Nothing:
        journal.forget();
        leftovers(image.path(), false, report);
        return VE_OK;
    case Journal::Found::Empty:
        // Made, never written: nothing depends on it.
        journal.forget();
        ::unlink(journal.path().c_str());
        leftovers(image.path(), false, report);
        return VE_OK;
    case Journal::Found::Damaged:
        journal.forget();
        setAside(journal.path(), why, report, true);
        leftovers(image.path(), true, report);
        return VE_OK;
    case Journal::Found::Record:
        break;
    }
    if (record.kind == JournalRecord::None) {
        const int rc = journal.clear();
        if (rc == VE_OK)
            leftovers(image.path(), false, report);
        return rc;
    }
    why = mismatch(image, record, backup);
    if (!why.empty()) {
        journal.forget();
        setAside(journal.path(), why, report, true);
        leftovers(image.path(), true, report);
        return VE_OK;
    }

    int rc = journal.resume(record);
    std::string done;
    // Whether what was done carries the record's change out.
    bool forward = false;
    switch (record.kind) {
    case JournalRecord::None:
        break;
    case JournalRecord::Move: {
        const uint64_t moved = record.repair ? record.length : record.done;
        if (rc == VE_OK)
            rc = jobs::resumeMove(image, record, backup, journal);
        if (record.repair && record.done == record.length)
            break; // it had run to its end: nothing was left to do but the boot and table sectors
        if (record.repair)
            done = "put back " + sectors(moved) + " sectors moved from sector " + sectors(record.dst) + " to sector "
                + sectors(record.src);
        else
            done = "undid a move of sectors " + sectors(record.src) + "+" + sectors(record.length) + " to sector "
                + sectors(record.dst) + " that had done " + sectors(record.done) + " sectors";
        break;
    }
    case JournalRecord::Commit:
        if (!began(image, record)) {
            done = (record.note.empty() ? std::string("a change of the partition table") : record.note)
                + " had not begun: nothing was changed";
            break;
        }
        if (rc == VE_OK)
            rc = replayCommit(image, record, sidecarPath);
        forward = true;
        if (record.note.empty()) {
            done = std::string("finished writing ") + (record.writeBack ? "a rebuilt file system and " : "")
                + "the partition table";
        } else {
            // A step that leads to a table (a shred, a disk copy) was cut short: the table is
            // what it would have left.
            DiskTable result;
            const bool none = tableWith(image, {}, result) == VE_OK && partitionsOf(result).empty();
            done = record.note + " was cut short: "
                + (none ? std::string("the disk is left without partitions") : "wrote the partition table it leads to");
        }
        break;
    case JournalRecord::Patch:
        if (!began(image, record)) {
            done = (record.note.empty() ? std::string("a change of the file system") : record.note)
                + " had not begun: nothing was changed";
            break;
        }
        if (rc == VE_OK)
            rc = replayPatch(image, record, backup, sidecarPath);
        forward = true;
        done = "finished " + (record.note.empty() ? "a change of the file system at sector " + sectors(record.partStart) : record.note);
        break;
    case JournalRecord::Resize: {
        uint64_t restored = 0;
        if (rc == VE_OK)
            rc = replayResize(image, record, sidecarPath, restored);
        done = "undid a resize of the file system at sector " + sectors(record.undoAt) + " (put back "
            + sectors(restored) + " sectors) and wrote the partition table it had";
        break;
    }
    }
    if (rc != VE_OK) {
        report.push_back("could not finish: " + (done.empty() ? std::string("the journal's work") : done) + " ("
                         + std::to_string(rc) + "); the journal keeps it for the next start");
        journal.close();
        return rc;
    }
    if (!done.empty())
        report.push_back(done);
    if (completed)
        *completed = forward;
    // Files the repair read stay while the journal still holds it: the next start reads them again.
    rc = journal.clear();
    if (rc == VE_OK)
        leftovers(image.path(), false, report);
    return rc;
}

} // namespace velnar
