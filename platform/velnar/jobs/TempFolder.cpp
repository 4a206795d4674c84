#include "TempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
constexpr const char kLock[] = "owner.lock";

std::mutex g_mutex;
// One folder per $TMPDIR the process has used; the lock's descriptor stays open until exit, and a
// kill lets it go with the process. A child forked without exec shares its parent's lock, so it
// makes a folder of its own (keyed by its pid) that dies with it.
std::map<std::pair<pid_t, std::string>, std::string> g_folders;

// Empties the folder open at fd and removes it from parent by name. Every entry goes relative to
// the descriptor, so a link swapped in for the folder, or found inside it, is removed as a name
// and never followed. Sub-folders are none of ours and stay (so does the folder then).
void removeOpenFolder(int parent, const char *name, int fd)
{
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return;
    if (DIR *dir = ::fdopendir(listFd)) {
        std::vector<std::string> entries;
        while (const dirent *e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                entries.emplace_back(e->d_name);
        }
        ::closedir(dir);
        for (const std::string &entry : entries)
            ::unlinkat(fd, entry.c_str(), 0);
    } else {
        ::close(listFd);
    }
    // Only the folder that was opened: its name may have been replaced since.
    struct stat opened {}, named {};
    if (::fstat(fd, &opened) == 0 && ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        ::unlinkat(parent, name, AT_REMOVEDIR);
}

// A folder at parent/name that this user owns, opened without following a link; -1 otherwise.
int openOwnFolder(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeFolder(const std::string &folder)
{
    const size_t slash = folder.rfind('/');
    const std::string parentPath = slash == 0 ? "/" : folder.substr(0, slash);
    const std::string name = folder.substr(slash + 1);
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    const int fd = openOwnFolder(parent, name.c_str());
    if (fd >= 0) {
        removeOpenFolder(parent, name.c_str(), fd);
        ::close(fd);
    }
    ::close(parent);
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
    const int fd = ::open((folder + "/" + kLock).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // A start elsewhere may have cleared the folder before the lock file was made.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::access((folder + "/" + kLock).c_str(), F_OK) != 0) {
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
    // Anyone may write to a shared temporary folder: a candidate is taken only as a real folder
    // of this user, and its lock file only as a regular file in it.
    const int parent = ::open(base().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    std::vector<std::string> candidates;
    const int listFd = ::dup(parent);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parent);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, kPrefix, sizeof kPrefix - 1) == 0)
            candidates.emplace_back(e->d_name);
    }
    ::closedir(dir);
    for (const std::string &name : candidates) {
        const int folder = openOwnFolder(parent, name.c_str());
        if (folder < 0)
            continue;
        const int lock = ::openat(folder, kLock, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (lock < 0) {
            // A folder is made and locked at one go; one without its lock file was left by a
            // process killed in between.
            if (errno == ENOENT)
                removeOpenFolder(parent, name.c_str(), folder);
            ::close(folder);
            continue;
        }
        struct stat st {};
        // flock conflicts between descriptors of one process too, so the caller's own folder
        // stays.
        if (::fstat(lock, &st) == 0 && S_ISREG(st.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0)
            removeOpenFolder(parent, name.c_str(), folder);
        ::close(lock);
        ::close(folder);
    }
    ::close(parent);
}

} // namespace jobs
} // namespace velnar
