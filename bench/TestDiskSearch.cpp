/*
 * Runs testdisk as a shell command under a time limit, throws its screen output away and takes the
 * result from the log it leaves. The log has one fixed name in the image's folder, so runs on
 * images sharing a folder must not overlap. lastBlock cuts out the two parts that matter: the
 * search's finds and the table rows.
 */
#include "TestDiskSearch.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

namespace {

// Searches from the end, so the latest of several equal headings wins. The block stops at an empty
// line or the log's end; without the heading it is empty and the counts stay 0.
std::vector<std::string> lastBlock(const std::vector<std::string> &lines, const std::string &heading)
{
    std::vector<std::string> block;
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i] == heading) {
            for (size_t j = i + 1; j < lines.size() && !lines[j].empty(); ++j)
                block.push_back(lines[j]);
            break;
        }
    return block;
}

} // namespace

bool testDiskPresent()
{
    return std::system("command -v testdisk >/dev/null 2>&1") == 0;
}

TestDiskResult runTestDisk(const std::string &image, const std::string &commands, int limitSeconds,
                           const std::vector<uint64_t> &volumeStarts)
{
    const std::string folder = image.substr(0, image.find_last_of('/') + 1), log = folder + "testdisk.log";
    std::remove(log.c_str()); // it appends to an old one
    TestDiskResult result;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("cd '" + folder + "' && timeout " + std::to_string(limitSeconds) + " testdisk /log /cmd '"
                                    + image + "' " + commands + " </dev/null >/dev/null 2>&1")
                                       .c_str());
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // timeout exits with 124 when it had to end the command.
    result.stopped = result.rc == 124;

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::remove(log.c_str());
    // A find is logged as "     <kind>   <start C H S>   <end C H S>   <sectors>", in the geometry
    // of the "Disk ... - CHS <C> <H> <S>" heading above it.
    const std::vector<std::string> search = lastBlock(lines, "search_part()");
    static const std::regex geometry(R"(.* CHS \d+ (\d+) (\d+)$)");
    static const std::regex find(R"(^     \S.*?\s+(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+\d+.*)");
    uint64_t heads = 255, sectorsPerTrack = 63;
    std::set<uint64_t> starts;
    std::smatch m;
    for (const std::string &line : search)
        if (std::regex_match(line, m, geometry)) {
            heads = std::stoull(m[1].str());
            sectorsPerTrack = std::stoull(m[2].str());
        } else if (std::regex_match(line, m, find)) {
            // Sectors count from 1 within a track, hence the - 1: with 255 heads and 63 sectors, 0
            // 32 33 gives (0 * 255 + 32) * 63 + 33 - 1 = 2048.
            starts.insert((std::stoull(m[1].str()) * heads + std::stoull(m[2].str())) * sectorsPerTrack
                          + std::stoull(m[3].str()) - 1);
        }
    // The set holds a start once, so a volume logged twice adds only 1.
    for (uint64_t start : volumeStarts)
        result.found += int(starts.count(start));
    static const std::regex row(R"(^\s*\d+ [*PLE] .*)");
    for (const std::string &line : lastBlock(lines, "interface_write()"))
        result.listed += std::regex_match(line, row);
    return result;
}
