#include "ImageHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace velnar {

namespace {

// The first line of a small kernel file, without its end; empty when it cannot be read.
std::string firstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

bool isNumber(const char *name)
{
    if (!*name)
        return false;
    for (const char *c = name; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

template <typename Visit>
void eachEntry(const std::string &folder, Visit visit)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir))
        if (e->d_name[0] != '.')
            visit(::dirfd(dir), e->d_name);
    ::closedir(dir);
}

} // namespace

ImageHolders::ImageHolders(const std::vector<int> &fds)
{
    m_files.resize(fds.size());
    bool any = false;
    for (size_t i = 0; i < fds.size(); ++i) {
        struct stat st {};
        if (fds[i] >= 0 && ::fstat(fds[i], &st) == 0) {
            m_files[i].dev = st.st_dev;
            m_files[i].ino = st.st_ino;
            m_files[i].known = true;
            any = true;
        }
    }
    if (!any)
        return;
    scanLoopDevices();
    scanProcesses();
}

const std::string &ImageHolders::of(size_t i) const
{
    static const std::string none;
    return i < m_files.size() ? m_files[i].heldBy : none;
}

int ImageHolders::find(dev_t dev, ino_t ino) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
        if (m_files[i].known && m_files[i].dev == dev && m_files[i].ino == ino)
            return int(i);
    return -1;
}

void ImageHolders::note(int index, const std::string &what)
{
    std::string &heldBy = m_files[size_t(index)].heldBy;
    if (heldBy.empty())
        heldBy = what;
}

void ImageHolders::scanLoopDevices()
{
    // Only an attached loop device has the loop folder; its backing file is named as this
    // process sees it, with " (deleted)" after a file that no longer has a name.
    eachEntry("/sys/block", [&](int, const char *name) {
        if (std::string(name).compare(0, 4, "loop") != 0)
            return;
        const std::string folder = std::string("/sys/block/") + name + "/loop/";
        const std::string backing = firstLine(folder + "backing_file");
        struct stat st {};
        if (backing.empty() || ::stat(backing.c_str(), &st) != 0)
            return;
        const int index = find(st.st_dev, st.st_ino);
        if (index < 0)
            return;
        const unsigned long long offset = std::strtoull(firstLine(folder + "offset").c_str(), nullptr, 10);
        const unsigned long long size = std::strtoull(firstLine(folder + "sizelimit").c_str(), nullptr, 10);
        std::string what = std::string("attached to /dev/") + name;
        if (offset || size)
            what += " from byte " + std::to_string(offset) + (size ? " for " + std::to_string(size) + " bytes" : "");
        note(index, what);
    });
}

void ImageHolders::scanProcesses()
{
    const pid_t self = ::getpid();
    eachEntry("/proc", [&](int, const char *pid) {
        if (!isNumber(pid) || std::atol(pid) == long(self))
            return;
        const std::string base = std::string("/proc/") + pid;
        // Another user's process is not readable without the rights for it: not seen.
        eachEntry(base + "/fd", [&](int dir, const char *fd) {
            char target[2];
            // Sockets, pipes and anonymous files link to no path; only paths are looked at,
            // so a hung network file system is the only stat that could wait.
            if (::readlinkat(dir, fd, target, sizeof target) < 1 || target[0] != '/')
                return;
            struct stat st {};
            if (::fstatat(dir, fd, &st, 0) != 0 || !S_ISREG(st.st_mode))
                return;
            const int index = find(st.st_dev, st.st_ino);
            if (index < 0)
                return;
            std::ifstream info(base + "/fdinfo/" + fd);
            std::string key;
            std::string value;
            int flags = -1;
            while (info >> key >> value)
                if (key == "flags:")
                    flags = int(std::strtol(value.c_str(), nullptr, 8));
            if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
                return;
            note(index, "open for writing by process " + std::string(pid) + " (" + firstLine(base + "/comm") + ")");
        });
    });
}

} // namespace velnar
