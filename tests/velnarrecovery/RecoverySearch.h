// Runs the searches of the recovery suites over the free region that holds a sector, and says
// what they offered.
#ifndef VELNAR_TEST_RECOVERYSEARCH_H
#define VELNAR_TEST_RECOVERYSEARCH_H

#include "EngineHelpers.h"

#include <map>
#include <string>

namespace velnar {
class Engine;
}

// The part number of the free region of disk 0 that holds sector; 0 when none does.
uint32_t freeRegionHolding(IEngineOps &ops, uint64_t sector);
// The part number of the partition of disk 0 that starts at sector start; 0 when none does.
uint32_t partitionAt(IEngineOps &ops, uint64_t start);
// The quick, the complete and the automatic search of that region; what each offered, by name.
std::map<std::string, RecordingSink> searchAll(velnar::Engine &engine, uint64_t sector);
// The one find each search offers at start, [start, +length) found through its copy, as its log
// tells; a find of nothing (0 start) when a search offers something else.
PartitionInfo foundThroughCopy(velnar::Engine &engine, uint64_t start, uint64_t length);
// The finds as "start+length label; ", for a failure's message.
std::string findsText(const RecordingSink &sink);
// The log's lines, one a line.
std::string logText(const RecordingSink &sink);

#endif // VELNAR_TEST_RECOVERYSEARCH_H
