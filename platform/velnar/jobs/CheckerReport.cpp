#include "CheckerReport.h"

#include <regex>

namespace velnar {
namespace jobs {

bool CheckerReport::fatReportsFault(const std::vector<std::string> &lines)
{
    // fsck.fat prints nothing else for a sound volume unless asked to be verbose (which the
    // engine never asks).
    static const std::regex sound[] = {
        std::regex(R"(^\s*$)"),
        std::regex(R"(^(fsck\.fat|fsck\.vfat|fsck\.msdos|dosfsck) \d.*)"),
        std::regex(R"(^Leaving file ?system unchanged\.$)"),
        std::regex(R"(^.*: \d+ files, \d+/\d+ clusters$)"),
        // A sound FAT32 made with fewer clusters than some systems expect.
        std::regex(R"(^Warning: Filesystem is FAT32 according to fat_length and fat32_length fields,$)"),
        std::regex(R"(^\s*but has only \d+ clusters, less than the required minimum of \d+\.$)"),
        std::regex(R"(^\s*This may lead to problems on some systems\.$)"),
        std::regex(R"(^Warning: lowercase labels might not work properly on some systems$)"),
        // Remarks about the label alone, which it would remove or copy between the boot sector
        // and the root folder: it takes any byte beyond ASCII for a control character. The files
        // are not concerned.
        std::regex(R"(^Volume label '.*' stored in root directory is not valid\.$)"),
        std::regex(R"(^Label '.*' stored in boot sector is not valid\.$)"),
        std::regex(R"(^Label in boot sector is '.*', but there is no volume label in root directory\.$)"),
        std::regex(R"(^There is no label in boot sector, but there is volume label '.*' stored in root directory$)"),
        std::regex(R"(^Volume label '.*' stored in root directory and label '.*' stored in boot sector and different\.$)"),
        std::regex(R"(^  Auto-removing label( from boot sector)?\.$)"),
        std::regex(R"(^  Auto-copying volume label from root directory to boot sector\.$)"),
    };
    for (const std::string &line : lines) {
        bool known = false;
        for (const std::regex &r : sound)
            known = known || std::regex_match(line, r);
        if (!known)
            return true;
    }
    return false;
}

} // namespace jobs
} // namespace velnar
