#include "CheckerReport.h"

#include <regex>

namespace velnar {
namespace jobs {

namespace {

bool matchesAny(const std::string &line, const std::vector<std::regex> &patterns)
{
    for (const std::regex &r : patterns)
        if (std::regex_match(line, r))
            return true;
    return false;
}

// What fsck.fat prints for every volume, sound or not, unless asked to be verbose (which the
// engine never asks).
const std::vector<std::regex> &fatChatter()
{
    static const std::vector<std::regex> chatter = {
        std::regex(R"(^\s*$)"),
        std::regex(R"(^(fsck\.fat|fsck\.vfat|fsck\.msdos|dosfsck) \d.*)"),
        std::regex(R"(^Leaving file ?system unchanged\.$)"),
        std::regex(R"(^Performing changes\.$)"),
        std::regex(R"(^.*: \d+ files, \d+/\d+ clusters$)"),
        // A sound FAT32 made with fewer clusters than some systems expect.
        std::regex(R"(^Warning: Filesystem is FAT32 according to fat_length and fat32_length fields,$)"),
        std::regex(R"(^\s*but has only \d+ clusters, less than the required minimum of \d+\.$)"),
        std::regex(R"(^\s*This may lead to problems on some systems\.$)"),
        std::regex(R"(^Warning: lowercase labels might not work properly on some systems$)"),
    };
    return chatter;
}

// Remarks about the label alone, which it would remove or copy between the boot sector and the
// root folder: it takes any byte beyond ASCII for a control character. The files are not
// concerned.
const std::vector<std::regex> &fatLabelRemarks()
{
    static const std::vector<std::regex> remarks = {
        std::regex(R"(^Volume label '.*' stored in root directory is not valid\.$)"),
        std::regex(R"(^Label '.*' stored in boot sector is not valid\.$)"),
        std::regex(R"(^Label in boot sector is '.*', but there is no volume label in root directory\.$)"),
        std::regex(R"(^There is no label in boot sector, but there is volume label '.*' stored in root directory$)"),
        std::regex(R"(^Volume label '.*' stored in root directory and label '.*' stored in boot sector and different\.$)"),
        std::regex(R"(^  Auto-removing label( from boot sector)?\.$)"),
        std::regex(R"(^  Auto-copying volume label from root directory to boot sector\.$)"),
    };
    return remarks;
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Pieces of one change, each trimmed, joined with single blanks: the tools break a change over
// lines and pad within them.
std::string joined(const std::vector<std::string> &pieces)
{
    std::string out;
    for (const std::string &piece : pieces) {
        const std::string t = std::regex_replace(trimmed(piece), std::regex(R"(\s{2,})"), " ");
        if (t.empty())
            continue;
        out += (out.empty() ? "" : " ") + t;
    }
    return out;
}

// fsck.fat tells of a fault at the start of a line and of what it did on indented lines below.
std::vector<std::string> fatRepairs(const std::vector<std::string> &lines)
{
    std::vector<std::vector<std::string>> changes;
    for (const std::string &line : lines) {
        if (matchesAny(line, fatChatter()))
            continue;
        const bool indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (!indented || changes.empty())
            changes.emplace_back();
        changes.back().push_back(line);
    }
    std::vector<std::string> out;
    for (const auto &change : changes)
        out.push_back(joined(change));
    return out;
}

// e2fsck -y asks a question for each change and answers it itself; what it found runs from the
// last blank line or pass heading to the question.
std::vector<std::string> extRepairs(const std::vector<std::string> &lines)
{
    static const std::regex heading(R"(^Pass \d+[A-Z]?: .*)");
    static const std::regex answered(R"(.*\?\s+yes\s*$)");
    std::vector<std::string> out, pending;
    for (const std::string &line : lines) {
        if (trimmed(line).empty() || std::regex_match(line, heading)) {
            pending.clear();
            continue;
        }
        pending.push_back(line);
        if (std::regex_match(line, answered)) {
            out.push_back(joined(pending));
            pending.clear();
        }
    }
    return out;
}

// ntfsfix says "<step>... OK" for each step, and only the steps that write begin so.
std::vector<std::string> ntfsRepairs(const std::vector<std::string> &lines)
{
    static const std::regex writing(R"(^\s*(Correcting|Setting|Going to|Rewriting|Fixing|\$UpCase has been set)\b.*)");
    static const std::regex failed(R"(.*FAILED\s*$)");
    static const std::regex done(R"(\s*\.*\s*OK\s*$)");
    std::vector<std::string> out;
    for (const std::string &line : lines)
        if (std::regex_match(line, writing) && !std::regex_match(line, failed))
            out.push_back(joined({std::regex_replace(line, done, "")}));
    return out;
}

} // namespace

bool CheckerReport::fatReportsFault(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        if (!matchesAny(line, fatChatter()) && !matchesAny(line, fatLabelRemarks()))
            return true;
    return false;
}

std::string CheckerReport::worded(const std::string &line, const std::string &toolPath, const std::string &partition)
{
    if (toolPath.empty())
        return line;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = line.find(toolPath, from)) != std::string::npos;) {
        out.append(line, from, at - from);
        out += partition;
        from = at + toolPath.size();
        if (!partition.empty() && partition.back() == ':' && from < line.size() && line[from] == ':')
            ++from;
    }
    out.append(line, from, std::string::npos);
    return out;
}

std::vector<std::string> CheckerReport::repairs(const std::string &fileSystem, const std::vector<std::string> &lines)
{
    if (fileSystem == "vfat")
        return fatRepairs(lines);
    if (fileSystem == "ntfs")
        return ntfsRepairs(lines);
    if (fileSystem.compare(0, 3, "ext") == 0)
        return extRepairs(lines);
    return {};
}

} // namespace jobs
} // namespace velnar
