// The benchmarks' many-partition disks: 3 primaries and 125 logicals of 16 MiB each, holding
// FAT16, ext4 and NTFS in turn, made by Debian's formatters once and laid into every partition.
#ifndef BENCH_MIXEDDISKS_H
#define BENCH_MIXEDDISKS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// A file system made by its own formatter, kept as its data runs so it can be laid into many
// partitions quickly.
struct Template {
    std::vector<std::pair<uint64_t, std::vector<char>>> runs;
};

// Runs a shell command; its exit status (a failure is told on standard error).
int shell(const std::string &command);

// mkfs is the formatter's command line, to which the file's path is added.
Template makeTemplate(const std::string &work, const std::string &mkfs, uint64_t bytes);
// FAT16, ext4 and NTFS templates of 16 MiB.
std::vector<Template> mixedTemplates(const std::string &work);

// One 16-byte entry of the table in sector `sector`, with the sector's signature.
void putEntry(const std::string &image, uint64_t sector, int slot, uint8_t type, uint64_t start, uint64_t count);

// mixed<index>.img in work. The chain of extended boot records is written here: sfdisk stops
// at 60 logicals.
std::string makeMixedDisk(const std::string &work, int index, const std::vector<Template> &kinds);

} // namespace bench

#endif // BENCH_MIXEDDISKS_H
