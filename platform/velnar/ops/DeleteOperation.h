#ifndef VELNAR_DELETEOPERATION_H
#define VELNAR_DELETEOPERATION_H

#include "Operation.h"

namespace velnar {

// Removes a partition's entry, after overwriting its data when asked to.
class DeleteOperation : public Operation {
public:
    DeleteOperation(int disk, uint32_t part, const RemovePartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

    static int shredPasses(uint32_t level);
    // Whether a shred that ended with rc had already overwritten part of its range.
    static bool shredBegan(int rc);

private:
    bool m_shred;
    uint32_t m_level;
};

} // namespace velnar

#endif // VELNAR_DELETEOPERATION_H
