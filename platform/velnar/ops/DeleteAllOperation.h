#ifndef VELNAR_DELETEALLOPERATION_H
#define VELNAR_DELETEALLOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Empties a disk's table, after overwriting every partition when asked to.
class DeleteAllOperation : public Operation {
public:
    DeleteAllOperation(int disk, const RemovePartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;
    std::vector<std::pair<int, uint64_t>> touched(const Layouts &layouts) const override;

private:
    bool m_shred;
    uint32_t m_level;
};

} // namespace velnar

#endif // VELNAR_DELETEALLOPERATION_H
