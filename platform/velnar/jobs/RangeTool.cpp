#include "RangeTool.h"

#include "DiskImage.h"
#include "ToolRunner.h"

#include "volumes/ByteRange.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace velnar {
namespace jobs {

namespace {

const char kLibrary[] = "libvelnar-range.so";
const char kFailed[] = "velnar-range: write failed: ";

std::string folderOf(const std::string &file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

} // namespace

RangeTool::RangeTool(DiskImage &image, uint64_t offset, uint64_t length, int undoFd)
    : m_image(image), m_offset(offset), m_length(length), m_undoFd(undoFd)
{
}

const std::string &RangeTool::path()
{
    // Under a file, so nothing can ever be made there: should the library fail to load, the
    // tool finds nothing to open rather than something else.
    static const std::string name = "/dev/null/velnar-range";
    return name;
}

std::string RangeTool::library()
{
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void *>(&RangeTool::library), &info) && info.dli_fname) {
        const std::string beside = folderOf(info.dli_fname) + "/" + kLibrary;
        if (::access(beside.c_str(), R_OK) == 0)
            return beside;
    }
#ifdef VELNAR_BUILD_BIN_DIR
    const std::string built = std::string(VELNAR_BUILD_BIN_DIR) + "/" + kLibrary;
    if (::access(built.c_str(), R_OK) == 0)
        return built;
#endif
    return std::string();
}

int RangeTool::run(const std::vector<std::string> &argv, const std::string &input)
{
    m_lines.clear();
    m_writeError = 0;
    const std::string shim = library();
    if (shim.empty() || !m_image.isOpen() || m_length == 0)
        return -1;
    // A library the caller preloads stays, in front: a sanitizer's runtime must come first.
    const char *preload = std::getenv("LD_PRELOAD");
    std::string front = preload && *preload ? std::string(preload) + " " : std::string();
    std::vector<std::string> environment;
#ifdef VELNAR_RANGE_RUNTIME
    // A sanitized build's range library needs its sanitizers' runtime, which the tool lacks, loaded
    // before anything else. The tool's own leaks are not ours to report; whatever else is reported
    // goes where the sanitized test run looks for it.
    front = VELNAR_RANGE_RUNTIME " " + front;
    auto options = [](const char *name) {
        const char *inherited = std::getenv(name);
        return std::string(name) + "=" + (inherited ? inherited : "") + ":log_path=" VELNAR_RANGE_REPORTS "/range";
    };
    environment.push_back(options("ASAN_OPTIONS") + ":detect_leaks=0");
    environment.push_back(options("UBSAN_OPTIONS"));
#endif
    environment.insert(environment.end(), {
        "LD_PRELOAD=" + front + shim,
        "VELNAR_RANGE_NAME=" + path(),
        "VELNAR_RANGE_FD=" + std::to_string(m_image.fd()),
        "VELNAR_RANGE_OFFSET=" + std::to_string(m_offset),
        "VELNAR_RANGE_LENGTH=" + std::to_string(m_length),
    });
    std::vector<int> inherited = {m_image.fd()};
    if (m_undoFd >= 0) {
        environment.push_back("VELNAR_RANGE_UNDO_FD=" + std::to_string(m_undoFd));
        inherited.push_back(m_undoFd);
    }
    // The map goes to the tool as a file only it and this process share.
    int freeFd = -1;
    if (m_undoFd >= 0 && !m_free.empty()) {
        freeFd = ::memfd_create("velnar-free", MFD_CLOEXEC);
        if (freeFd >= 0 && volumes::ByteRange::writeAt(freeFd, 0, m_free.data(), m_free.size()) == 0) {
            environment.push_back("VELNAR_RANGE_FREE_FD=" + std::to_string(freeFd));
            inherited.push_back(freeFd);
        }
    }
    ToolRunner tool;
    tool.setEnvironment(environment);
    tool.setInherited(inherited);
    const int status = tool.run(argv, input);
    if (freeFd >= 0)
        ::close(freeFd);
    m_lines = tool.lines();
    for (const std::string &line : m_lines) {
        const size_t at = line.find(kFailed);
        if (at != std::string::npos && m_writeError == 0)
            m_writeError = std::atoi(line.c_str() + at + sizeof kFailed - 1);
    }
    return status;
}

} // namespace jobs
} // namespace velnar
