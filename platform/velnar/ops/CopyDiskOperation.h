#ifndef VELNAR_COPYDISKOPERATION_H
#define VELNAR_COPYDISKOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Makes the destination disk a copy of the source disk, table and data.
class CopyDiskOperation : public Operation {
public:
    CopyDiskOperation(int sourceDisk, int destinationDisk, uint32_t letterMask);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;
    std::vector<std::pair<int, uint64_t>> touched(const Layouts &layouts) const override;
    int sourceDisk() const override { return m_sourceDisk; }

private:
    int m_sourceDisk;
    uint32_t m_letterMask;
};

} // namespace velnar

#endif // VELNAR_COPYDISKOPERATION_H
