#ifndef VELNAR_RESIZEOPERATION_H
#define VELNAR_RESIZEOPERATION_H

#include "Operation.h"

namespace velnar {

// Gives a partition a new first sector and/or length inside the free space around it; the same
// class serves a move and a resize, which differ only in the type the queue shows.
class ResizeOperation : public Operation {
public:
    ResizeOperation(uint32_t type, int disk, uint32_t part, uint64_t start, uint64_t end);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    uint64_t m_start;
    uint64_t m_end;
};

} // namespace velnar

#endif // VELNAR_RESIZEOPERATION_H
