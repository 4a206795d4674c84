/*
 * Searches the free space of disk 0 in three ways and checks what each offered. A sector picks the
 * free region, whose number goes to the quick and the complete search, while the automatic one
 * gets only the disk. Each search fills its own sink, and foundThroughCopy demands the same single
 * find from all of them.
 */
#include "RecoverySearch.h"

#include "Engine.h"

#include <gtest/gtest.h>

uint32_t freeRegionHolding(IEngineOps &ops, uint64_t sector)
{
    // The end is exclusive: a region at 2048 of length 100 holds sector 2147 but not 2148.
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

PartitionInfo foundThroughCopy(velnar::Engine &engine, uint64_t start, uint64_t length)
{
    PartitionInfo find{};
    for (auto &search : searchAll(engine, start)) {
        SCOPED_TRACE(search.first);
        EXPECT_EQ(search.second.finds.size(), 1u) << findsText(search.second);
        // Without exactly one find there is nothing to compare, and finds[0] on an empty list
        // would be undefined.
        if (search.second.finds.size() != 1)
            return PartitionInfo{};
        find = search.second.finds[0];
        EXPECT_EQ(uint64_t(find.StartingOffset), start);
        EXPECT_EQ(uint64_t(find.PartitionLength), length);
        EXPECT_NE(logText(search.second).find("found through the copy"), std::string::npos) << logText(search.second);
    }
    // The map runs in name order, automatic, complete, quick, so this is the quick search's find.
    return find;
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
