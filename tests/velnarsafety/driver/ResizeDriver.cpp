// Commits one resize, move or label change of the only partition of an image through the engine
// stand-in and prints the commit's answer as the last line of its standard output; the engine's
// log goes to standard error. The fault tests run it under strace, which fails or kills it at
// chosen writes. With killed-with-its-tool, a tool it runs that is killed takes the driver with
// it at once, before the engine does anything more: a kill of the whole session, or a power cut,
// at that point of the tool.
//
// Usage: velnar-resize-driver <image> <first sector> <end sector> [move] [killed-with-its-tool]
//        velnar-resize-driver <image> label <ASCII label>
#include "Engine.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace velnar;

namespace {

bool given(int argc, char **argv, const std::string &word)
{
    for (int i = 4; i < argc; ++i)
        if (argv[i] == word)
            return true;
    return false;
}

// The handler runs as the kernel reports the tool's death, before the engine's waitpid returns.
void killedWithItsTool()
{
    struct sigaction action {};
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = [](int, siginfo_t *info, void *) {
        if (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED)
            ::raise(SIGKILL);
    };
    ::sigaction(SIGCHLD, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <image> <first sector> <end sector> [move] [killed-with-its-tool]\n", argv[0]);
        return 2;
    }
    if (given(argc, argv, "killed-with-its-tool"))
        killedWithItsTool();
    Engine engine({argv[1]});
    int count = 0;
    engine.OpGetPartitionCount(0, &count);
    std::vector<PartitionInfo> records(size_t(count > 0 ? count : 0));
    engine.OpGetPartitions(0, records.data(), count);
    int part = -1;
    for (const PartitionInfo &r : records)
        if (r.PartitionType != PSI_Unallocated)
            part = int(r.part_num);
    int rc = VE_ENOENT;
    if (part >= 0 && std::string(argv[2]) == "label") {
        const std::string label = argv[3];
        rc = engine.OpAddSetLabel(0, part, std::u16string(label.begin(), label.end()).c_str());
    } else if (part >= 0) {
        const uint64_t start = std::strtoull(argv[2], nullptr, 10), end = std::strtoull(argv[3], nullptr, 10);
        const bool move = given(argc, argv, "move");
        rc = move ? engine.OpAddMove(0, part, start, end) : engine.OpAddResize(0, part, start, end);
    }
    if (rc == VE_OK)
        rc = engine.OpCommit();
    std::printf("%d\n", rc);
    return 0;
}
