#include "CommitContext.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Journal.h"
#include "JournalRecovery.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

int CommitContext::recordFor(int disk, const Layout &next, const WriteBack *writeBack, DiskImage *bootFrom,
                             JournalRecord &record)
{
    // The table was checked against another writer's changes before the operation began (the
    // image's lock keeps other engines out since). It is not read again here: the operation's own
    // data may already lie over sectors of the old chain, a logical moved over its old EBR.
    if (next.toTable().logicals.size() > MbrCodec::kMaxLogicals)
        return VE_INVALID_PARTITION_TABLE; // no reader would take the chain back
    DiskImage &boot = bootFrom ? *bootFrom : image(disk);
    record = JournalRecord();
    record.kind = JournalRecord::Commit;
    for (const SectorImage &s : MbrCodec::encodeTable(
             next.toTable(), [&](uint64_t s, uint8_t *out) { return boot.readSectors(s, out, 1) == VE_OK; }))
        record.sectors.push_back({s.sector, s.bytes});
    record.hasSidecar = true;
    record.sidecar = sidecarText(next);
    if (writeBack) {
        record.writeBack = true;
        record.writeBackAt = writeBack->at;
        record.writeBackLength = writeBack->length;
        record.writeBackWas = writeBack->was;
        record.writeBackIs = writeBack->is;
        // The partition the volume was made for: a repair writes it back there and nowhere else.
        record.partStart = writeBack->at;
        record.partLength = writeBack->length;
    }
    // The sidecar is ready beside its old self before anything changes: a full host file system
    // fails the commit here, with the disk as it was.
    return Sidecar::prepareText(sidecarPaths[size_t(disk)], record.sidecar) ? VE_OK : writeError(errno);
}

int CommitContext::apply(int disk, const JournalRecord &record, const Layout &next)
{
    // From here on the journal finishes the commit after a kill; a failure now is put right by
    // the recovery the engine runs at once.
    DiskImage &img = image(disk);
    int rc = VE_OK;
    if (record.writeBack) {
        DiskImage file;
        rc = file.open(Journal::writeBackFor(img.path()), false);
        if (rc == VE_OK)
            rc = jobs::writeBackFile(file, img, record.writeBackAt, record.writeBackLength);
        if (rc != VE_OK)
            return rc;
    }
    for (const auto &s : record.sectors)
        if ((rc = img.writeSectors(s.first, s.second.data(), 1)) != VE_OK)
            return rc;
    if ((rc = img.flush()) != VE_OK)
        return rc;
    if (!Sidecar::commitText(sidecarPaths[size_t(disk)]))
        return VE_WRITE_DISK;
    tableWritten(disk);
    layouts[size_t(disk)] = next;
    return VE_OK;
}

int CommitContext::repaired(int disk, int failure)
{
    std::vector<std::string> report;
    bool completed = false;
    const int rc = JournalRecovery::run(image(disk), journal(disk), sidecarPaths[size_t(disk)], report, &completed);
    for (const std::string &line : report)
        std::fprintf(stderr, "velnar: %s: %s\n", image(disk).path().c_str(), line.c_str());
    // Completed, the change is on the disk even when the journal could not be cleared: it
    // finishes the change once more at the next start, which writes the same bytes.
    if (!completed)
        return failure;
    if (rc != VE_OK)
        std::fprintf(stderr, "velnar: %s: the journal keeps the completed change for the next start (%d)\n",
                     image(disk).path().c_str(), rc);
    std::fprintf(stderr, "velnar: %s: a write failed (%d), and the repair made at once completed the change\n",
                 image(disk).path().c_str(), failure);
    return VE_OK;
}

int CommitContext::finished(int disk)
{
    const int rc = journal(disk).finish();
    if (rc == VE_OK)
        return VE_OK;
    // The change is in place; only the journal could not say so. Its repair writes the same
    // bytes again and clears it (or the next start does): the answer is the change's.
    repaired(disk, rc);
    return VE_OK;
}

int CommitContext::commitLayout(int disk, const Layout &next, const WriteBack *writeBack, const Placed *placed)
{
    JournalRecord record;
    int rc = recordFor(disk, next, writeBack, nullptr, record);
    if (rc != VE_OK)
        return rc;
    if (placed) {
        record.sums = placed->sums;
        record.sumsAt = placed->at;
        record.hiddenSector = placed->masked ? placed->at / kSectorSize : 0;
    }
    if ((rc = journal(disk).write(record)) != VE_OK) {
        Sidecar::dropText(sidecarPaths[size_t(disk)]);
        return rc;
    }
    if ((rc = apply(disk, record, next)) == VE_OK)
        return finished(disk);
    return completedBy(disk, rc, next);
}

int CommitContext::completedBy(int disk, int failure, const Layout &next)
{
    const int rc = repaired(disk, failure);
    if (rc == VE_OK) {
        tableWritten(disk);
        layouts[size_t(disk)] = next;
    }
    return rc;
}

int CommitContext::prepareLayout(int disk, const Layout &next, const std::string &note,
                                 const std::vector<std::pair<uint64_t, uint32_t>> &untouched)
{
    Prepared &p = m_prepared[size_t(disk)];
    int rc = recordFor(disk, next, nullptr, nullptr, p.record);
    if (rc != VE_OK)
        return rc;
    p.record.note = note;
    for (const auto &u : untouched) {
        JournalSample s;
        s.at = u.first;
        s.length = u.second;
        p.record.untouched.push_back(s);
    }
    p.layout = next;
    if ((rc = journal(disk).write(p.record)) != VE_OK)
        Sidecar::dropText(sidecarPaths[size_t(disk)]);
    return rc;
}

int CommitContext::applyPrepared(int disk, bool keep)
{
    const Prepared &p = m_prepared[size_t(disk)];
    int rc = apply(disk, p.record, p.layout);
    if (rc != VE_OK)
        return keep ? rc : completedBy(disk, rc, p.layout); // a step still to come needs the record
    return keep ? rc : finished(disk);
}

int CommitContext::dropPrepared(int disk)
{
    Sidecar::dropText(sidecarPaths[size_t(disk)]);
    return journal(disk).finish();
}

int CommitContext::commitPrepared(int disk, const Layout &next, DiskImage *bootFrom)
{
    Prepared &p = m_prepared[size_t(disk)];
    int rc = recordFor(disk, next, nullptr, bootFrom, p.record);
    if (rc != VE_OK)
        return rc;
    p.layout = next;
    if ((rc = journal(disk).update(p.record)) != VE_OK)
        return rc;
    if ((rc = apply(disk, p.record, next)) != VE_OK)
        return completedBy(disk, rc, next);
    return finished(disk);
}

int CommitContext::commitPatch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
                               const std::string &note)
{
    return patch(disk, partStart, partLength, patches, note, nullptr);
}

int CommitContext::commitPatch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
                               const std::string &note, const Layout &next)
{
    return patch(disk, partStart, partLength, patches, note, &next);
}

int CommitContext::patch(int disk, uint64_t partStart, uint64_t partLength, const std::vector<jobs::Patch> &patches,
                         const std::string &note, const Layout *next)
{
    std::vector<uint8_t> bytes;
    JournalRecord record;
    for (const jobs::Patch &p : patches) {
        record.extents.push_back({p.at, p.bytes.size()});
        bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
    }
    if (bytes.empty() && !next)
        return VE_OK;
    if (bytes.size() > Journal::kBackupBytes || bytes.size() / kSectorSize > Journal::kMostPatchSectors)
        return VE_EFBIG; // more than one record holds: nothing is written
    const std::vector<std::pair<uint64_t, uint64_t>> extents = record.extents;
    int rc = next ? recordFor(disk, *next, nullptr, nullptr, record) : VE_OK;
    if (rc != VE_OK)
        return rc;
    record.kind = JournalRecord::Patch;
    record.extents = extents;
    record.partStart = partStart;
    record.partLength = partLength;
    record.note = note;
    if ((rc = journal(disk).write(record, bytes.data(), bytes.size())) != VE_OK) {
        if (next)
            Sidecar::dropText(sidecarPaths[size_t(disk)]);
        return rc;
    }
    // The entry first: the volume never claims more than its partition holds.
    DiskImage &img = image(disk);
    for (size_t i = 0; rc == VE_OK && i < record.sectors.size(); ++i)
        rc = img.writeSectors(record.sectors[i].first, record.sectors[i].second.data(), 1);
    for (size_t i = 0; rc == VE_OK && i < patches.size(); ++i)
        rc = img.write(patches[i].at, patches[i].bytes.data(), patches[i].bytes.size());
    if (rc == VE_OK)
        rc = img.flush();
    if (rc == VE_OK && next && !Sidecar::commitText(sidecarPaths[size_t(disk)]))
        rc = VE_WRITE_DISK;
    if (rc != VE_OK)
        return next ? completedBy(disk, rc, *next) : repaired(disk, rc);
    if (next) {
        tableWritten(disk);
        layouts[size_t(disk)] = *next;
    }
    return finished(disk);
}

int CommitContext::journalResize(int disk, const Layout &fallback, uint64_t at, uint64_t length, uint64_t id)
{
    DiskImage &img = image(disk);
    JournalRecord record;
    record.kind = JournalRecord::Resize;
    for (const SectorImage &s : MbrCodec::encodeTable(
             fallback.toTable(), [&](uint64_t s, uint8_t *out) { return img.readSectors(s, out, 1) == VE_OK; }))
        record.sectors.push_back({s.sector, s.bytes});
    record.hasSidecar = true;
    record.sidecar = sidecarText(fallback);
    record.partStart = at;
    for (const Partition &p : fallback.partitions)
        if (p.start * kSectorSize == at)
            record.partLength = p.length * kSectorSize;
    record.undoAt = at;
    record.undoLength = length;
    record.undoId = id;
    return journal(disk).write(record);
}

int CommitContext::commitResized(int disk, const Layout &next)
{
    JournalRecord record;
    int rc = recordFor(disk, next, nullptr, nullptr, record);
    if (rc != VE_OK)
        return rc;
    // The next state of the resize: its record goes, the table's comes.
    if ((rc = journal(disk).update(record)) != VE_OK) {
        Sidecar::dropText(sidecarPaths[size_t(disk)]);
        return rc;
    }
    if ((rc = apply(disk, record, next)) != VE_OK)
        return completedBy(disk, rc, next);
    rc = finished(disk);
    ::unlink(Journal::undoLogFor(image(disk).path()).c_str());
    return rc;
}

} // namespace velnar
