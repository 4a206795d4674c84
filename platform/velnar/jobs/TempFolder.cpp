#include "TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace velnar {
namespace jobs {

namespace {

constexpr const char kPrefix[] = "velnar-tmp-";
constexpr const char kLock[] = "/owner.lock";

std::mutex g_mutex;
// One folder per $TMPDIR the process has used; the lock's descriptor stays open until exit, and a
// kill lets it go with the process. A child forked without exec shares its parent's lock, so it
// makes a folder of its own (keyed by its pid) that dies with it.
std::map<std::pair<pid_t, std::string>, std::string> g_folders;

void removeFolder(const std::string &folder)
{
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ::unlink((folder + "/" + e->d_name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

// On a normal exit the folders go with the process; copies in them are removed by their
// owners before that.
struct RemoveAtExit {
    ~RemoveAtExit()
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        for (const auto &f : g_folders) {
            if (f.first.first == ::getpid())
                removeFolder(f.second);
        }
    }
} g_removeAtExit;

} // namespace

std::string TempFolder::base()
{
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

std::string TempFolder::path()
{
    const std::string parent = base();
    std::lock_guard<std::mutex> guard(g_mutex);
    const auto key = std::make_pair(::getpid(), parent);
    auto it = g_folders.find(key);
    if (it != g_folders.end())
        return it->second;
    std::string pattern = parent + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return parent;
    const std::string folder = name.data();
    // Locked before anyone can see it as abandoned: until the lock file exists an engine start
    // would take the folder for one whose owner died before making it.
    const int fd = ::open((folder + kLock).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A start elsewhere may have cleared the folder before the lock file was made.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::access((folder + kLock).c_str(), F_OK) != 0) {
        if (fd >= 0)
            ::close(fd);
        removeFolder(folder);
        return parent;
    }
    g_folders.emplace(key, folder);
    return folder;
}

void TempFolder::clearAbandoned()
{
    const std::string parent = base();
    DIR *dir = ::opendir(parent.c_str());
    if (!dir)
        return;
    std::vector<std::string> candidates;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kPrefix, sizeof kPrefix - 1) == 0)
            candidates.push_back(parent + "/" + e->d_name);
    }
    ::closedir(dir);
    for (const std::string &folder : candidates) {
        const int fd = ::open((folder + kLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            // A folder is made and locked at one go; one without its lock file was left by a
            // process killed in between, or is no folder of ours at all.
            if (errno == ENOENT)
                removeFolder(folder);
            continue;
        }
        // flock conflicts between descriptors of one process too, so the caller's own folder
        // stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeFolder(folder);
        ::close(fd);
    }
}

} // namespace jobs
} // namespace velnar
