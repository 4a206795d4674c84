#include "JournalRecovery.h"

#include "DiskImage.h"
#include "EngineInterface.h"
#include "Journal.h"
#include "Sidecar.h"
#include "jobs/Jobs.h"
#include "jobs/UndoLog.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace velnar {

namespace {

std::string sectors(uint64_t bytes)
{
    return std::to_string(bytes / kSectorSize);
}

} // namespace

int JournalRecovery::run(DiskImage &image, Journal &journal, const std::string &sidecarPath, std::string &report)
{
    report.clear();
    JournalRecord record;
    std::vector<uint8_t> backup;
    if (!Journal::load(journal.path(), record, backup)) {
        journal.clear();
        return VE_OK;
    }
    int rc = VE_OK;
    if (record.kind == JournalRecord::Move && record.repair && record.done == record.length) {
        // A repair that ran to its end: nothing was left to do.
    } else if (record.kind == JournalRecord::Move) {
        const uint64_t moved = record.repair ? record.length : record.done;
        rc = jobs::resumeMove(image, record, backup, journal);
        if (record.repair)
            report = "put back " + sectors(moved) + " sectors moved from sector " + sectors(record.dst)
                + " to sector " + sectors(record.src);
        else
            report = "undid a move of sectors " + sectors(record.src) + "+" + sectors(record.length) + " to sector "
                + sectors(record.dst) + " that had done " + sectors(record.done) + " sectors";
    } else if (record.kind == JournalRecord::Commit) {
        if (record.writeBack) {
            DiskImage file;
            rc = file.open(record.tempPath, false);
            if (rc == VE_OK)
                rc = jobs::copyBlocks(file, 0, image, record.writeBackAt, record.writeBackLength, jobs::Progress());
        }
        for (size_t i = 0; rc == VE_OK && i < record.sectors.size(); ++i)
            rc = image.writeSectors(record.sectors[i].first, record.sectors[i].second.data(), 1);
        if (rc == VE_OK)
            rc = image.flush();
        if (rc == VE_OK && record.hasSidecar && !Sidecar::writeText(sidecarPath, record.sidecar))
            rc = VE_WRITE_DISK;
        report = std::string("finished writing ") + (record.writeBack ? "a resized file system and " : "")
            + "the partition table";
    } else if (record.kind == JournalRecord::Resize) {
        // A resize made in place that did not reach its table: every block it changed goes back,
        // then the table the disk had before.
        uint64_t restored = 0;
        rc = jobs::UndoLog::replay(image, record.tempPath, record.undoAt, record.undoLength, &restored);
        for (size_t i = 0; rc == VE_OK && i < record.sectors.size(); ++i)
            rc = image.writeSectors(record.sectors[i].first, record.sectors[i].second.data(), 1);
        if (rc == VE_OK)
            rc = image.flush();
        if (rc == VE_OK && record.hasSidecar && !Sidecar::writeText(sidecarPath, record.sidecar))
            rc = VE_WRITE_DISK;
        report = "undid a resize of the file system at sector " + sectors(record.undoAt) + " (put back "
            + sectors(restored) + " sectors) and wrote the partition table it had";
    }
    if (rc != VE_OK) {
        report = "could not finish: " + report + " (" + std::to_string(rc) + "); the journal keeps it for the next start";
        return rc;
    }
    if (!record.tempPath.empty())
        ::unlink(record.tempPath.c_str());
    return journal.clear();
}

} // namespace velnar
