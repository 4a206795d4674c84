// The engine's side of the conversion tests: queue and commit a conversion of a disk's one
// partition, with a sink that follows (or stops, or kills) the commit.
#ifndef VELNAR_TEST_CONVERTHELPERS_H
#define VELNAR_TEST_CONVERTHELPERS_H

#include "Engine.h"
#include "VolumeTree.h"

#include <functional>
#include <string>

// The part_num of the disk's first partition, 0 when there is none.
uint32_t onlyPartition(velnar::Engine &engine, int disk = 0);
// The PartitionType the engine reports for the disk's first partition.
uint32_t partitionType(velnar::Engine &engine, int disk = 0);
// The label the engine reports for the disk's first partition, in UTF-8.
std::string partitionLabel(velnar::Engine &engine, int disk = 0);

// Counts the commit's progress reports; onProgress gets each one's number (from 1) and answers
// what the sink answers (-1 asks the commit to stop).
class ProgressSink : public INotifySink {
public:
    int OnStateChanged(int state, long a, long b, void *c) override;

    std::function<int(int report)> onProgress;
    int reports = 0;
    int percent = 0;
};

// Queues the conversion of the first partition of image and commits it on an engine whose
// image is made by makeImage (default: plain); the queue's answer if it refuses, else the
// commit's.
int convertOnly(const std::string &image, ProgressSink *sink = nullptr,
                const velnar::Engine::ImageFactory &makeImage = {});

// Temporary copies, a journal and a file it writes back from that the engine left beside the
// image, one a line.
std::string leftovers(const std::string &dir);

class FatDisk;
// What is wrong with the disk's one partition seen from outside, empty when it holds, whole,
// the old FAT (ntfs false) or the new NTFS with the files of before: its type in the table,
// its checker's verdict (fsck.fat -n, ntfsfix -n), every file and folder, nothing left beside
// the image.
std::string problems(const FatDisk &disk, const VolumeTree &before, bool ntfs);

#endif // VELNAR_TEST_CONVERTHELPERS_H
