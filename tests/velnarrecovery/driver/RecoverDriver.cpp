// Searches the free space of an image through the engine stand-in and recovers every find in one
// call, printing the recovery's answer as the last line of its standard output; the engine's log
// goes to standard error. The fault tests run it under strace, which fails chosen writes.
//
// Usage: velnar-recover-driver <image>
#include "Engine.h"
#include "EngineHelpers.h"

#include <cstdio>

using namespace velnar;

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <image>\n", argv[0]);
        return 2;
    }
    Engine engine({argv[1]});
    RecordingSink sink;
    int rc = engine.OpAutoSearch(0, &sink);
    if (rc == VE_OK)
        rc = sink.finds.empty() ? VE_ENOENT : engine.OpRecoverPartitions(sink.finds.data(), int(sink.finds.size()));
    std::printf("%d\n", rc);
    return 0;
}
