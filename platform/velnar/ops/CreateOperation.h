#ifndef VELNAR_CREATEOPERATION_H
#define VELNAR_CREATEOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// A new partition in an unallocated region, formatted or left without a file system.
class CreateOperation : public Operation {
public:
    CreateOperation(int disk, uint32_t region, const CreatePartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;
    std::vector<std::pair<int, uint64_t>> touched(const Layouts &) const override { return {}; }

private:
    uint64_t m_start;
    uint64_t m_length;
    uint32_t m_cls;
    char m_letter;
    uint32_t m_fsType;
    uint32_t m_spc;
    std::u16string m_label;
};

} // namespace velnar

#endif // VELNAR_CREATEOPERATION_H
