/*
 * Turns the engine's partition records into values that tests can compare, and records its
 * callbacks. The lookup and the one-line-per-record listing both read through recordsOf, which
 * asks the engine afresh on each call, so they show the disk as it is at that moment.
 */
#include "EngineHelpers.h"

#include <cstdio>

std::vector<PartitionInfo> recordsOf(IEngineOps &ops, int disk)
{
    int count = 0;
    ops.OpGetPartitionCount(disk, &count);
    // A zero or negative count gives an empty vector, and the engine is then not asked to fill it.
    std::vector<PartitionInfo> out(size_t(count > 0 ? count : 0));
    if (count > 0)
        ops.OpGetPartitions(disk, out.data(), count);
    return out;
}

PartitionInfo recordNumbered(IEngineOps &ops, int disk, uint32_t partNum)
{
    for (const PartitionInfo &r : recordsOf(ops, disk))
        if (r.part_num == partNum)
            return r;
    return PartitionInfo{};
}

std::string labelOf(const PartitionInfo &r)
{
    std::string out;
    for (size_t i = 0; i < 130 && r.VolumeLabel[i]; ++i)
        out += char(r.VolumeLabel[i]);
    return out;
}

std::string describe(IEngineOps &ops, int disk)
{
    std::string out;
    for (const PartitionInfo &r : recordsOf(ops, disk)) {
        char line[256];
        std::snprintf(line, sizeof line, "%u cls%u type%02X %llu+%llu letter%s attr%02X %s\n", r.part_num,
                      r.PartitionClass, r.PartitionType, (unsigned long long)r.StartingOffset,
                      (unsigned long long)r.PartitionLength, r.DriveLetter, r.Attributes, labelOf(r).c_str());
        out += line;
    }
    return out;
}

std::u16string u16(const std::string &ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

int RecordingSink::OnStateChanged(int state, long a, long b, void *c)
{
    (void)b;
    events.push_back({state, a});
    // Texts and finds are copied here, so they outlast the callback's pointer.
    if (state == Nt_TextInfo && c)
        texts.push_back(static_cast<const char *>(c));
    if (state == Nt_FindParInfo && c)
        finds.push_back(*static_cast<const PartitionInfo *>(c));
    // Only progress reports advance the counter. With cancelAt 3 the third one alone answers -1;
    // the default 0 never matches, as counting starts at 1.
    if (state == Nt_OpProgress && ++progressSeen == cancelAt)
        return -1;
    return 0;
}
