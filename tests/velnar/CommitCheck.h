// Every engine test that writes a table goes through here: after the engine has written, each
// of its images is read back the way Debian's sfdisk reads it, and a table a careful tool would
// not leave is a test failure wherever it happened (sfdisk --verify finds a fault, or
// sfdisk --dump passes over an empty logical entry at the head of the chain).
#ifndef VELNAR_TEST_COMMITCHECK_H
#define VELNAR_TEST_COMMITCHECK_H

#include "EngineInterface.h"

#include <string>
#include <vector>

namespace velnar {
class Engine;
}

// OpCommit, then the look at every image of the engine; the commit's own answer is returned,
// whatever the look found (a failed commit must leave a tidy table just the same).
int commitChecked(IEngineOps &ops);
// OpRecoverPartitions, then the look at every image.
int recoverChecked(velnar::Engine &engine, const PartitionInfo *finds, int count);
// The image files the engine works on, as it names them.
std::vector<std::string> imagesOf(IEngineOps &ops);
// The look alone. An image without a table (a blank disk) has nothing to look at.
void expectTidyTable(const std::string &image);

#endif // VELNAR_TEST_COMMITCHECK_H
