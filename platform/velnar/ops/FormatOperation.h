#ifndef VELNAR_FORMATOPERATION_H
#define VELNAR_FORMATOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// A new file system in place of whatever the partition held.
class FormatOperation : public Operation {
public:
    FormatOperation(int disk, uint32_t part, const FormatPartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    uint32_t m_fsType;
    uint32_t m_spc;
    std::u16string m_label;
};

} // namespace velnar

#endif // VELNAR_FORMATOPERATION_H
