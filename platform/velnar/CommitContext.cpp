#include "CommitContext.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Journal.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"

namespace velnar {

std::string CommitContext::sidecarText(const Layout &layout)
{
    Sidecar s;
    for (const Partition &p : layout.partitions) {
        if (p.letter)
            s.letters[p.start] = p.letter;
        if (p.inUse)
            s.inUse.insert(p.start);
    }
    return s.text();
}

int CommitContext::commitSidecar(int disk, const Layout &next)
{
    if (!Sidecar::writeText(sidecarPaths[size_t(disk)], sidecarText(next)))
        return VE_WRITE_DISK;
    layouts[size_t(disk)] = next;
    return VE_OK;
}

int CommitContext::checkTable(int disk)
{
    DiskTable now;
    if (readTable(image(disk), now) != VE_OK || !sameTable(now, tables[size_t(disk)]))
        return VE_EBUSY;
    return VE_OK;
}

void CommitContext::tableWritten(int disk)
{
    readTable(image(disk), tables[size_t(disk)]);
}

int CommitContext::readTable(DiskImage &image, DiskTable &table)
{
    table = DiskTable();
    return MbrCodec::readTable(image.size() / kSectorSize,
                               [&](uint64_t s, uint8_t *out) { return image.readSectors(s, out, 1) == VE_OK; }, table);
}

bool CommitContext::sameTable(const DiskTable &a, const DiskTable &b)
{
    auto same = [](const TableEntry &x, const TableEntry &y) {
        return x.type == y.type && x.active == y.active && x.start == y.start && x.length == y.length
            && x.ebrSector == y.ebrSector;
    };
    if (a.extendedSlot != b.extendedSlot || a.hasSignature != b.hasSignature || a.logicals.size() != b.logicals.size())
        return false;
    for (size_t i = 0; i < a.slots.size(); ++i)
        if (!same(a.slots[i], b.slots[i]))
            return false;
    for (size_t i = 0; i < a.logicals.size(); ++i)
        if (!same(a.logicals[i], b.logicals[i]))
            return false;
    return true;
}

int CommitContext::journalResize(int disk, const Layout &fallback, const std::string &undoPath, uint64_t at,
                                 uint64_t length)
{
    DiskImage &img = image(disk);
    JournalRecord record;
    record.kind = JournalRecord::Resize;
    for (const SectorImage &s : MbrCodec::encodeTable(
             fallback.toTable(), [&](uint64_t s, uint8_t *out) { return img.readSectors(s, out, 1) == VE_OK; }))
        record.sectors.push_back({s.sector, s.bytes});
    record.hasSidecar = true;
    record.sidecar = sidecarText(fallback);
    record.tempPath = undoPath;
    record.undoAt = at;
    record.undoLength = length;
    return journal(disk).write(record);
}

int CommitContext::commitLayout(int disk, const Layout &next, const WriteBack *writeBack, const std::string &dropAfter)
{
    DiskImage &img = image(disk);
    const std::string &sidecar = sidecarPaths[size_t(disk)];
    // The table was checked against another writer's changes before the operation began (the
    // image's lock keeps other engines out since). It is not read again here: the operation's own
    // data may already lie over sectors of the old chain, a logical moved over its old EBR.
    int rc = VE_OK;
    if (next.toTable().logicals.size() > MbrCodec::kMaxLogicals)
        return VE_INVALID_PARTITION_TABLE; // no reader would take the chain back

    JournalRecord record;
    record.kind = JournalRecord::Commit;
    for (const SectorImage &s : MbrCodec::encodeTable(
             next.toTable(), [&](uint64_t s, uint8_t *out) { return img.readSectors(s, out, 1) == VE_OK; }))
        record.sectors.push_back({s.sector, s.bytes});
    record.hasSidecar = true;
    record.sidecar = sidecarText(next);
    if (writeBack) {
        record.writeBack = true;
        record.tempPath = writeBack->path;
        record.writeBackAt = writeBack->at;
        record.writeBackLength = writeBack->length;
    } else {
        record.tempPath = dropAfter;
    }
    // The sidecar is ready beside its old self before anything changes: a full host file system
    // fails the commit here, with the disk as it was.
    if (!Sidecar::prepareText(sidecar, record.sidecar))
        return VE_WRITE_DISK;
    rc = journal(disk).write(record);
    if (rc != VE_OK) {
        Sidecar::dropText(sidecar);
        return rc;
    }
    // From here on the journal finishes the commit after a kill; a failure now is put right by
    // the recovery the engine runs at once.
    if (writeBack) {
        DiskImage file;
        rc = file.open(writeBack->path, false);
        if (rc == VE_OK)
            rc = jobs::copyBlocks(file, 0, img, writeBack->at, writeBack->length, jobs::Progress());
        if (rc != VE_OK)
            return rc;
    }
    for (const auto &s : record.sectors)
        if ((rc = img.writeSectors(s.first, s.second.data(), 1)) != VE_OK)
            return rc;
    if ((rc = img.flush()) != VE_OK || !Sidecar::commitText(sidecar))
        return rc != VE_OK ? rc : VE_WRITE_DISK;
    JournalRecord done;
    done.tempPath = record.tempPath;
    if ((rc = journal(disk).write(done)) != VE_OK)
        return rc;
    tableWritten(disk);
    layouts[size_t(disk)] = next;
    return VE_OK;
}

} // namespace velnar
