#include "DriveLetters.h"

namespace velnar {

namespace {

uint32_t bitOf(char letter)
{
    return 1u << (letter - 'A');
}

} // namespace

void DriveLetters::settle(std::vector<Layout> &disks)
{
    // Every claim is counted before a clash is given a letter, so a letter that a later disk
    // names for itself is not handed to an earlier disk's clash.
    uint32_t taken = 0;
    std::vector<std::pair<int, Partition *>> clashes;
    for (size_t d = 0; d < disks.size(); ++d) {
        for (Partition &p : disks[d].partitions) {
            if (p.letter < 'C' || p.letter > 'Z')
                continue;
            if (taken & bitOf(p.letter))
                clashes.push_back({int(d), &p});
            taken |= bitOf(p.letter);
        }
    }
    std::map<std::pair<int, uint64_t>, char> given;
    // A letter handed out before stays with its volume: another disk's change does not move it.
    for (auto &clash : clashes) {
        Partition &p = *clash.second;
        p.letter = 0;
        const auto before = m_given.find({clash.first, p.start});
        if (before != m_given.end() && !(taken & bitOf(before->second))) {
            p.letter = before->second;
            taken |= bitOf(p.letter);
            given[{clash.first, p.start}] = p.letter;
        }
    }
    for (auto &clash : clashes) {
        Partition &p = *clash.second;
        for (char c = 'C'; c <= 'Z' && !p.letter; ++c) {
            if (!(taken & bitOf(c))) {
                p.letter = c;
                taken |= bitOf(c);
                given[{clash.first, p.start}] = c;
            }
        }
    }
    m_given = std::move(given);
}

} // namespace velnar
