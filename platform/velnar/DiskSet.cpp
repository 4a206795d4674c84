/*
 * Turns the environment, an ini file or the demo folder into a plain list of image paths, in the
 * order the source gives them. The first source that applies supplies the whole list; sources are
 * never merged. Nothing is cached here, so each call looks again, and no listed path is checked
 * for existence.
 */
#include "DiskSet.h"

#include "DemoDisks.h"
#include "RegularFile.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>

namespace velnar {

namespace {

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string folderOf(const std::string &path)
{
    // A file directly under the root gives an empty folder, so a caller that appends "/" and a
    // name still gets a path from the root.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::vector<std::string> DiskSet::readIni(const std::string &iniPath)
{
    std::vector<std::string> out;
    std::string text;
    if (!RegularFile::read(iniPath, text))
        return out;
    std::istringstream in(text);
    std::string line;
    bool inDisks = false;
    while (std::getline(in, line)) {
        // Trimming also drops the carriage return of a CRLF file, which would otherwise defeat the
        // exact match on the section header.
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            inDisks = line == "[Disks]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inDisks || eq == std::string::npos)
            continue;
        // Keys are ignored and only the first '=' splits: "1 = a=b.img" gives "a=b.img".
        std::string value = trim(line.substr(eq + 1));
        if (value.empty())
            continue;
        if (value[0] != '/')
            value = folderOf(iniPath) + "/" + value;
        out.push_back(value);
    }
    return out;
}

std::string DiskSet::demoFolder()
{
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/tessary/disks";
}

std::string DiskSet::libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&DiskSet::libraryFolder), &info) && info.dli_fname)
        return folderOf(info.dli_fname);
    return ".";
}

std::vector<std::string> DiskSet::discover(const std::string &libraryDir)
{
    // A variable set to nothing still decides: the list is empty, with no fallback to the ini.
    if (const char *env = std::getenv("VELNAR_DISKS")) {
        std::vector<std::string> out;
        std::string all = env, part;
        size_t from = 0;
        while (from <= all.size()) {
            const auto colon = all.find(':', from);
            part = all.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            if (!part.empty())
                out.push_back(part);
            if (colon == std::string::npos)
                break;
            from = colon + 1;
        }
        return out;
    }
    const std::string ini = libraryDir + "/VelnarLib.ini";
    auto listed = readIni(ini);
    // A missing ini and one without usable entries both lead to the demo disks.
    if (!listed.empty())
        return listed;
    return DemoDisks::ensure(demoFolder());
}

} // namespace velnar
