#ifndef VELNAR_COPYPARTITIONOPERATION_H
#define VELNAR_COPYPARTITIONOPERATION_H

#include "Journal.h"
#include "Operation.h"

#include <string>
#include <vector>

namespace velnar {

// Copies a partition into an unallocated region of the same or another disk.
class CopyPartitionOperation : public Operation {
public:
    CopyPartitionOperation(int sourceDisk, uint32_t sourcePart, const CopyPartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;
    std::vector<std::pair<int, uint64_t>> touched(const Layouts &) const override { return {}; }
    int sourceDisk() const override { return m_sourceDisk; }
    uint32_t sourcePart() const override { return m_sourcePart; }

private:
    // What the copy takes of the region, its EBR's track included.
    uint64_t footprint(const Partition &src) const;
    // The footprint the copy gets: no longer than its file system can fill.
    uint64_t copyLength(const Partition &src) const;
    // The sums of [at, +length) of image as MoveSums takes them, read once more.
    static int sumData(DiskImage &image, uint64_t at, uint64_t length, bool masked, std::vector<JournalSum> &sums);

    int m_sourceDisk;
    uint32_t m_sourcePart;
    uint64_t m_start;
    uint64_t m_length;
    uint32_t m_cls;
    char m_letter;
    std::u16string m_label;
};

} // namespace velnar

#endif // VELNAR_COPYPARTITIONOPERATION_H
