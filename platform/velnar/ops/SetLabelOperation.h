#ifndef VELNAR_SETLABELOPERATION_H
#define VELNAR_SETLABELOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Writes a new volume label into the partition's file system.
class SetLabelOperation : public Operation {
public:
    SetLabelOperation(int disk, uint32_t part, const std::u16string &label);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    std::u16string m_label;
};

} // namespace velnar

#endif // VELNAR_SETLABELOPERATION_H
