// One queued operation. validate() decides against the disks as the queue leaves them whether
// the request may be queued; preview() changes those disks the way the operation will; execute()
// does the work at commit, when the disks stand exactly as the preview before it left them.
#ifndef VELNAR_OPERATION_H
#define VELNAR_OPERATION_H

#include "EngineInterface.h"
#include "Layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace velnar {

class CommitContext;

using Layouts = std::vector<Layout>;

class Operation : public IPendingOperation {
public:
    Operation(uint32_t type, int disk, uint32_t part) : m_type(type), m_disk(disk), m_part(part) {}
    virtual ~Operation() = default;

    uint32_t type() const { return m_type; }
    int disk() const { return m_disk; }
    uint32_t part() const { return m_part; }

    virtual int validate(const Layouts &layouts) const = 0;
    // Returns the first sector of the partition the operation leaves on disk(), 0 for none.
    virtual uint64_t preview(Layouts &layouts) const = 0;
    virtual int execute(CommitContext &ctx) = 0;
    // The partitions (disk, first sector) whose contents or table entry the operation changes,
    // as the disks stand before it.
    virtual std::vector<std::pair<int, uint64_t>> touched(const Layouts &layouts) const;
    // The disk the copy reads from, -1 for other operations.
    virtual int sourceDisk() const { return -1; }
    virtual uint32_t sourcePart() const { return 0; }

    // The records the queue shows for it, filled when it is queued.
    PartitionInfo before{};
    PartitionInfo after{};
    PartitionInfo source{};

    int Reserved0() override { return 0; }
    int GetType() override { return int(m_type); }
    int GetPartition(PartitionInfo *out) override;
    int GetResultPartition(PartitionInfo *out) override;
    int GetCopySource(PartitionInfo *out) override;
    int GetSourceDisk() override { return sourceDisk(); }
    int GetDisk() override { return m_disk; }

    // Shared checks; each returns 0 or the code of the refusal.
    static int diskUsable(const Layouts &layouts, int disk);
    static int findPartition(const Layouts &layouts, int disk, uint32_t part, const Partition *&out);
    static int findFreeRegion(const Layouts &layouts, int disk, uint32_t part, Region &out);
    // For work inside a partition's file system: VE_VOLUME_NEEDS_CHECK when its metadata is
    // damaged (only deleting, formatting or shredding it is safe then).
    static int fileSystemIntact(const Partition &p) { return p.damaged ? VE_VOLUME_NEEDS_CHECK : VE_OK; }
    // letter 0 is no letter; a partition's own letter counts as free for it.
    static int letterFree(const Layouts &layouts, char letter, const Partition *self = nullptr);
    // Where a new partition of class cls may go in the region: 0, or the refusal.
    static int placementAllowed(const Layout &layout, const Region &region, uint32_t cls, uint64_t start,
                                uint64_t length);
    // Adds a new partition (and a container when a logical is made outside one); returns it.
    static Partition &place(Layout &layout, const Region &region, uint32_t cls, uint64_t start, uint64_t length);
    static char letterOf(const char *text);
    // Text of at most max UTF-16 units up to its end; the records are packed, so the units are
    // read without assuming their alignment.
    static std::u16string text16(const void *text, size_t max);
    // Reports progress up to percent; false once the user asked to stop.
    static bool step(CommitContext &ctx, uint32_t percent);
    // What a fresh file system leaves free, until the disk is read again after the commit.
    static uint64_t freshFree(uint64_t length) { return length - std::min<uint64_t>(length, length / 32 + 64); }
    static const char *fsTypeName(uint32_t fsType);
    // How far a file system that exists only in the queue may be resized: not at all below its
    // length (its used space is unknown until it is made), and a FAT not beyond it either.
    static void freshLimits(Partition &p);

protected:
    uint32_t m_type;
    int m_disk;
    uint32_t m_part;
};

} // namespace velnar

#endif // VELNAR_OPERATION_H
