#ifndef VELNAR_CHANGELETTEROPERATION_H
#define VELNAR_CHANGELETTEROPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

// Gives a visible partition another drive letter, or none; letters live in the sidecar.
class ChangeLetterOperation : public Operation {
public:
    ChangeLetterOperation(int disk, uint32_t part, char letter);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;
    std::vector<std::pair<int, uint64_t>> touched(const Layouts &) const override { return {}; }

private:
    char m_letter;
};

} // namespace velnar

#endif // VELNAR_CHANGELETTEROPERATION_H
