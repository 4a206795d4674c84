#ifndef VELNAR_HIDEOPERATION_H
#define VELNAR_HIDEOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Hides a partition (hidden id, no letter) or shows it again with a letter.
class HideOperation : public Operation {
public:
    HideOperation(int disk, uint32_t part, char letter, bool hide);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    char m_letter;
    bool m_hide;
};

} // namespace velnar

#endif // VELNAR_HIDEOPERATION_H
