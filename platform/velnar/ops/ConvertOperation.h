#ifndef VELNAR_CONVERTOPERATION_H
#define VELNAR_CONVERTOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Turns a FAT file system into NTFS, keeping its files.
class ConvertOperation : public Operation {
public:
    ConvertOperation(int disk, uint32_t part, const ConvertPartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    uint32_t m_target;
};

} // namespace velnar

#endif // VELNAR_CONVERTOPERATION_H
