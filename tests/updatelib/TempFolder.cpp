/*
 * Makes a uniquely named folder on construction and deletes it with its contents on destruction,
 * while the helpers build paths inside it and read or write whole files as raw bytes.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>

TempFolder::TempFolder()
{
    const char *tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/stavixXXXXXX";
    if (!::mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
}

TempFolder::~TempFolder()
{
    // Permissions are restored first, since rm cannot empty a folder that a test made read-only.
    const std::string cmd = "chmod -R u+rwx '" + m_path + "' 2>/dev/null; rm -rf '" + m_path + "'";
    if (std::system(cmd.c_str()) != 0) {
        // Left behind under the test's own TMPDIR; nothing else sees it.
    }
}

std::string TempFolder::dosPath(const std::string &name) const
{
    std::string p = name.empty() ? m_path : file(name);
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

std::string TempFolder::makeFolder(const std::string &name) const
{
    // Creates one level only, so the parent must exist; an existing folder is simply returned.
    const std::string p = file(name);
    ::mkdir(p.c_str(), 0755);
    return p;
}

void TempFolder::write(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string TempFolder::read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool TempFolder::exists(const std::string &path)
{
    // True for folders as well as files.
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}
