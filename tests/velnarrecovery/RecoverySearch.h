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
// The finds as "start+length label; ", for a failure's message.
std::string findsText(const RecordingSink &sink);
// The log's lines, one a line.
std::string logText(const RecordingSink &sink);

#endif // VELNAR_TEST_RECOVERYSEARCH_H
