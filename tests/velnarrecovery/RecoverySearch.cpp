#include "RecoverySearch.h"

#include "Engine.h"

#include <gtest/gtest.h>

uint32_t freeRegionHolding(IEngineOps &ops, uint64_t sector)
{
    for (const PartitionInfo &r : recordsOf(ops, 0))
        if (r.PartitionType == PSI_Unallocated && r.StartingOffset <= sector && sector < r.StartingOffset + r.PartitionLength)
            return r.part_num;
    return 0;
}

uint32_t partitionAt(IEngineOps &ops, uint64_t start)
{
    for (const PartitionInfo &r : recordsOf(ops, 0))
        if (r.PartitionType != PSI_Unallocated && r.StartingOffset == start)
            return r.part_num;
    return 0;
}

std::map<std::string, RecordingSink> searchAll(velnar::Engine &engine, uint64_t sector)
{
    std::map<std::string, RecordingSink> out;
    const int region = int(freeRegionHolding(engine, sector));
    EXPECT_EQ(engine.OpQuickSearch(0, region, &out["quick"]), VE_OK);
    EXPECT_EQ(engine.OpCompleteSearch(0, region, &out["complete"]), VE_OK);
    EXPECT_EQ(engine.OpAutoSearch(0, &out["automatic"]), VE_OK);
    return out;
}

std::string findsText(const RecordingSink &sink)
{
    std::string out;
    for (const PartitionInfo &f : sink.finds)
        out += std::to_string(f.StartingOffset) + "+" + std::to_string(f.PartitionLength) + " " + labelOf(f) + "; ";
    return out;
}

std::string logText(const RecordingSink &sink)
{
    std::string out;
    for (const std::string &t : sink.texts)
        out += t + "\n";
    return out;
}
