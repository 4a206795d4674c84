// What a file system's checker said, read from its report as well as its exit status: fsck.fat
// in its read-only mode exits 0 whenever it queued nothing to write, even after telling of a
// fault (a file whose cluster chain is cut short), so its status alone is not its verdict.
#ifndef VELNAR_CHECKERREPORT_H
#define VELNAR_CHECKERREPORT_H

#include <string>
#include <vector>

namespace velnar {
namespace jobs {

class CheckerReport {
public:
    // True when a line of fsck.fat's report tells of something wrong with the volume: any line
    // but its banner, its closing words and its count of files and clusters. Warnings it prints
    // about a volume it still takes as sound (a FAT32 with few clusters) are no fault, and nor
    // are its remarks about the label (it takes a label in a code page for an invalid one).
    static bool fatReportsFault(const std::vector<std::string> &lines);

    // A tool's line as the user reads it: the tools name the volume by the path they were given,
    // a loop device or a temporary copy the user never sees, so the partition's own name stands
    // there instead. A name that ends in a colon (a drive letter) takes no second one.
    static std::string worded(const std::string &line, const std::string &toolPath, const std::string &partition);

    // What a repair tool reports having changed, one entry per change in the tool's own words,
    // from its report: fsck.fat -a (what it told of, with the action it took), e2fsck -y (each
    // question it answered yes) or ntfsfix (each step that wrote). fileSystem is the type
    // libblkid names ("vfat", "ntfs", "ext4", ...). Empty when it tells of no change.
    static std::vector<std::string> repairs(const std::string &fileSystem, const std::vector<std::string> &lines);
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_CHECKERREPORT_H
