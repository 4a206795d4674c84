/*
 * Works out which cluster sizes a file system can have on a given length, and from that whether it
 * can be made there at all. clusters() is the base: formatMask and clusterAllowed both ask it, so
 * their answers agree with its range. Labels take a separate path, where relabelRefusal puts one
 * more check in front of labelRefusal. No state is kept between calls.
 */
#include "FileSystemRules.h"

#include "EngineInterface.h"

#include <algorithm>
#include <cstring>

namespace velnar {

namespace {

// Clusters a FAT of the given width leaves for data: the tools spend reserved sectors, two FATs
// and (FAT16) a 512-entry root directory before the first cluster.
uint64_t fatClusters(uint64_t length, uint32_t spc, bool fat32)
{
    const uint64_t reserved = fat32 ? 32 : 4;
    const uint64_t root = fat32 ? 0 : 32;
    const uint64_t entryBytes = fat32 ? 4 : 2;
    // The 2 stands for the entries a FAT reserves at its start. The overhead is not yet taken off
    // here, so the FAT comes out slightly large and the cluster count errs low.
    const uint64_t roughClusters = length / spc + 2;
    const uint64_t fatSectors = (roughClusters * entryBytes + 511) / 512;
    const uint64_t overhead = reserved + root + 2 * fatSectors + spc; // + alignment of the data area
    // The test keeps the unsigned subtraction from wrapping on a length smaller than its own
    // overhead.
    return length > overhead ? (length - overhead) / spc : 0;
}

// Rows must rise by length, as the first bound that reaches it wins: for FAT32, 532480 sectors
// give 1 and 532481 give 8.
uint32_t tableDefault(const uint64_t (*table)[2], size_t rows, uint64_t length, uint32_t last)
{
    for (size_t i = 0; i < rows; ++i)
        if (length <= table[i][0])
            return uint32_t(table[i][1]);
    return last;
}

ClusterRange fatRange(uint64_t length, bool fat32)
{
    const uint64_t lo = fat32 ? FileSystemRules::kFat32MinClusters : FileSystemRules::kFat16MinClusters;
    const uint64_t hi = fat32 ? FileSystemRules::kFat32MaxClusters : FileSystemRules::kFat16MaxClusters;
    // Keep clear of the counts where FAT16 and FAT32 detection could disagree.
    const uint64_t margin = 16;
    ClusterRange r;
    for (uint32_t spc = 1; spc <= FileSystemRules::kFatMaxSpc; spc *= 2) {
        const uint64_t n = fatClusters(length, spc, fat32);
        // Clusters get fewer as spc doubles, so the sizes that pass lie side by side: the first is
        // the minimum, the last the maximum.
        if (n >= lo + margin && n + margin <= hi) {
            if (!r.minimum)
                r.minimum = spc;
            r.maximum = spc;
        }
    }
    if (!r.valid())
        return ClusterRange{};
    static const uint64_t fat16[][2] = {{32680, 2}, {262144, 4}, {524288, 8}, {1048576, 16}, {2097152, 32}};
    static const uint64_t fat32t[][2] = {{532480, 1}, {16777216, 8}, {33554432, 16}, {67108864, 32}};
    const uint32_t d = fat32 ? tableDefault(fat32t, 4, length, 64) : tableDefault(fat16, 5, length, 64);
    // The table knows nothing of the margin. FAT16 on 2097152 sectors: 32 per cluster leaves 65517
    // clusters, too near 65524, so the minimum is 64 and the table's 32 is raised to it.
    r.deflt = std::clamp(d, r.minimum, r.maximum);
    return r;
}

} // namespace

ClusterRange FileSystemRules::clusters(uint32_t fsType, uint64_t length)
{
    switch (fsType) {
    case FST_FAT16:
        return fatRange(length, false);
    case FST_FAT32:
        return fatRange(length, true);
    case FST_NTFS: {
        if (length < kNtfsMinSectors)
            return ClusterRange{};
        ClusterRange r;
        r.minimum = 1;
        // Keeps the cluster count within 32 bits: 2^33 sectors need 4 per cluster, since 2 would
        // still leave 2^32 clusters.
        while (r.minimum < kNtfsMaxSpc && length / r.minimum > 0xFFFFFFFFull)
            r.minimum *= 2;
        r.maximum = kNtfsMaxSpc;
        r.deflt = std::clamp<uint32_t>(8, r.minimum, r.maximum);
        return r;
    }
    default:
        return ClusterRange{};
    }
}

uint32_t FileSystemRules::formatMask(uint64_t length)
{
    uint32_t mask = 0;
    for (uint32_t fs : {FST_FAT16, FST_FAT32, FST_NTFS})
        if (clusters(fs, length).valid())
            mask |= fs;
    return mask;
}

bool FileSystemRules::clusterAllowed(uint32_t fsType, uint64_t length, uint32_t spc)
{
    const ClusterRange r = clusters(fsType, length);
    if (!r.valid())
        return false;
    // Comes after the range check, so even the default is refused where the file system does not
    // fit.
    if (spc == 0)
        return true;
    return (spc & (spc - 1)) == 0 && spc >= r.minimum && spc <= r.maximum;
}

int FileSystemRules::labelRefusal(uint32_t fsType, const std::u16string &label)
{
    switch (fsType) {
    case FST_FAT16:
    case FST_FAT32:
    case FST_HiddenFAT16:
    case FST_HiddenFAT32:
        if (label.size() > 11)
            return VE_ENAMETOOLONG;
        // The DOS character set, kept to ASCII so that every system reads the same name back.
        for (char16_t c : label)
            if (c < 0x20 || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", char(c)))
                return VE_EILSEQ;
        return VE_OK;
    case FST_Linux: {
        // Counts UTF-8 bytes from UTF-16 units: each half of a surrogate pair adds 2, which gives
        // the pair its 4 bytes.
        size_t bytes = 0;
        for (char16_t c : label)
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c < 0xE000) ? 2 : 3;
        return bytes > 16 ? VE_ENAMETOOLONG : VE_OK;
    }
    default:
        return label.size() > maxLabelLength(fsType) ? VE_ENAMETOOLONG : VE_OK;
    }
}

int FileSystemRules::relabelRefusal(uint32_t fsType, const std::u16string &label)
{
    // The NTFS labeller takes a label that starts with '-' for an option.
    if ((fsType == FST_NTFS || fsType == FST_HiddenNTFS) && !label.empty() && label[0] == u'-')
        return VE_EILSEQ;
    return labelRefusal(fsType, label);
}

size_t FileSystemRules::maxLabelLength(uint32_t fsType)
{
    // labelRefusal falls back on these lengths for types it has no case for, so a change here
    // moves that check too.
    switch (fsType) {
    case FST_FAT16:
    case FST_FAT32:
        return 11;
    case FST_NTFS:
        return 32;
    default:
        return 16;
    }
}

uint8_t FileSystemRules::systemIdFor(uint32_t fsType)
{
    switch (fsType) {
    case FST_FAT16:
        return PSI_FAT16;
    case FST_FAT32:
        return PSI_FAT32;
    default:
        return PSI_NTFS;
    }
}

} // namespace velnar
