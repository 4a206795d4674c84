/*
 * Runs the benchmarks' shell commands, ending the process on a nonzero status, and evicts files
 * from the page cache.
 */
#include "BenchCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void must(const std::string &command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void dropCache(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    // Syncing comes first because dirty pages are not dropped; a file that cannot be opened is
    // skipped silently.
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}
