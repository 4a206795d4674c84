/*
 * Asks an engine what it sees on a disk, runs one conversion, and judges the result from outside
 * the engine. The partition queries share firstRecord, which asks the engine afresh on each call.
 * convertOnly needs the partition's number before it can queue, and sets the sink before the
 * commit that reports to it. problems compares a FatDisk's image with a tree taken before the
 * conversion.
 */
#include "ConvertHelpers.h"

#include "FatDisk.h"
#include "SafetyDisk.h"
#include "Utf8.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

using namespace velnar;

namespace {

PartitionInfo firstRecord(Engine &engine, int disk)
{
    int count = 0;
    engine.OpGetPartitionCount(disk, &count);
    std::vector<PartitionInfo> records(size_t(std::max(count, 0)));
    engine.OpGetPartitions(disk, records.data(), count);
    // Unallocated stretches have records too, so the first record need not be a partition.
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated)
            return r;
    // Zeroed, so onlyPartition answers 0 for a disk without partitions.
    return PartitionInfo{};
}

} // namespace

uint32_t onlyPartition(Engine &engine, int disk)
{
    return firstRecord(engine, disk).part_num;
}

uint32_t partitionType(Engine &engine, int disk)
{
    return firstRecord(engine, disk).PartitionType;
}

std::string partitionLabel(Engine &engine, int disk)
{
    const PartitionInfo record = firstRecord(engine, disk);
    // Copied out first: the record is packed, so its label may sit at an odd address.
    char16_t label[sizeof record.VolumeLabel / sizeof(char16_t)];
    std::memcpy(label, record.VolumeLabel, sizeof label);
    // A label that fills the whole field has no terminator, and the u16string would read on past
    // it.
    label[std::size(label) - 1] = u'\0';
    return volumes::utf8Of(std::u16string(label));
}

int ProgressSink::OnStateChanged(int state, long a, long, void *)
{
    if (state != Nt_OpProgress)
        return 0;
    ++reports;
    // Added up before the callback, so onProgress sees a percent that includes this report.
    percent += int(a);
    return onProgress ? onProgress(reports) : 0;
}

int convertOnly(const std::string &image, ProgressSink *sink, const Engine::ImageFactory &makeImage)
{
    Engine engine({image}, makeImage);
    const uint32_t part = onlyPartition(engine);
    ConvertPartitionParam param{FST_NTFS, PC_Primary, {}};
    const int rc = engine.OpAddConvert(0, int(part), &param);
    if (rc != VE_OK)
        return rc;
    engine.SetNotifySink(sink);
    return engine.OpCommit();
}

std::string leftovers(const std::string &dir)
{
    return sh("find '" + dir + "' -maxdepth 1 \\( -name 'velnar-*' -o -name '*.velnar-journal' -o -name '*.velnar-part' \\)");
}

std::string problems(const FatDisk &disk, const VolumeTree &before, bool ntfs)
{
    // Every check adds to out instead of returning, so one failure shows all that differs.
    std::string out;
    const std::string type = disk.partitionType();
    if (type != (ntfs ? "7" : disk.fatType()))
        out += "the table says type " + type + "\n";
    const std::string volume = disk.partitionFile();
    int status = 0;
    const std::string report = sh((ntfs ? "ntfsfix -n '" : "fsck.fat -n '") + volume + "'", &status);
    if (status != 0)
        out += "the checker finds fault:\n" + report;
    const std::string lost = differences(before, ntfs ? ntfsTree(volume) : fatTree(disk.path(), disk.offset(), disk.length()));
    if (!lost.empty())
        out += "the files differ:\n" + lost;
    // The part.fs that partitionFile puts in this folder matches none of the patterns of
    // leftovers.
    const std::string left = leftovers(disk.dir());
    if (!left.empty())
        out += "left beside the image:\n" + left;
    return out;
}
