#ifndef VELNAR_SETACTIVEOPERATION_H
#define VELNAR_SETACTIVEOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Makes a primary the one active partition (or clears its mark).
class SetActiveOperation : public Operation {
public:
    SetActiveOperation(int disk, uint32_t part, bool active);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    bool m_active;
};

} // namespace velnar

#endif // VELNAR_SETACTIVEOPERATION_H
