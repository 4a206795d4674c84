// Small readers of what the engine answers, shared by the engine tests.
#ifndef VELNAR_TEST_ENGINEHELPERS_H
#define VELNAR_TEST_ENGINEHELPERS_H

#include "EngineInterface.h"

#include <string>
#include <vector>

std::vector<PartitionInfo> recordsOf(IEngineOps &ops, int disk);
// The record with that part_num, or a zeroed record with PartitionLength 0.
PartitionInfo recordNumbered(IEngineOps &ops, int disk, uint32_t partNum);
std::string labelOf(const PartitionInfo &r);
// One line per record, for comparing whole disks.
std::string describe(IEngineOps &ops, int disk);
std::u16string u16(const std::string &ascii);

// Collects every callback; answers -1 to the progress report numbered cancelAt (1-based).
class RecordingSink : public INotifySink {
public:
    struct Event {
        int state;
        long a;
    };
    int OnStateChanged(int state, long a, long b, void *c) override;

    std::vector<Event> events;
    std::vector<std::string> texts;
    std::vector<PartitionInfo> finds;
    int cancelAt = 0;
    int progressSeen = 0;
};

#endif // VELNAR_TEST_ENGINEHELPERS_H
