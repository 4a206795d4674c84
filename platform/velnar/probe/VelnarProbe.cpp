// Loads the engine library like the program does (dlopen, InitVelnar) and prints its disks and
// records. Usage: velnar-probe [path of libVelnarLib.so]; by default the library beside itself.
#include "EngineInterface.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The result is the folder part of the running program's own path: /opt/x/velnar-probe gives
// /opt/x. When the link cannot be read, the current folder "." stands in.
std::string selfFolder()
{
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string below is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/'));
}

// The label lies in a packed record at an odd offset: its units are copied out, not read in place.
std::string narrow(const void *text, size_t max)
{
    std::string out;
    const auto *bytes = static_cast<const unsigned char *>(text);
    // max counts 16-bit units, not bytes: 130 reads at most 260 bytes. A label that fills its
    // field without a zero unit still ends there.
    for (size_t i = 0; i < max; ++i) {
        char16_t unit;
        std::memcpy(&unit, bytes + i * sizeof unit, sizeof unit);
        if (!unit)
            break;
        // A unit outside ASCII prints as one '?', so a character stored as a surrogate pair prints
        // as two.
        out += unit < 0x80 ? char(unit) : '?';
    }
    return out;
}

const char *className(uint32_t cls)
{
    switch (cls) {
    case PC_Primary: return "primary";
    case PC_Extended: return "extended";
    case PC_Logical: return "logical";
    default: return "?";
    }
}

} // namespace

// Exit codes: 2 when the library or its entry point cannot be had, 3 when the engine does not
// start, otherwise 0, even if a disk's table proves unusable.
int main(int argc, char **argv)
{
    const std::string lib = argc > 1 ? argv[1] : selfFolder() + "/libVelnarLib.so";
    // RTLD_NOW resolves the functions the library needs here, so a missing one is reported now and
    // not at a later call.
    void *handle = dlopen(lib.c_str(), RTLD_NOW);
    if (!handle) {
        std::fprintf(stderr, "velnar-probe: cannot load %s: %s\n", lib.c_str(), dlerror());
        return 2;
    }
    auto init = reinterpret_cast<InitVelnarFunc>(dlsym(handle, "InitVelnar"));
    if (!init) {
        std::fprintf(stderr, "velnar-probe: %s has no InitVelnar\n", lib.c_str());
        return 2;
    }
    IEngine *engine = nullptr;
    int rc = init(&engine);
    IEngineOps *ops = nullptr;
    // engine is used only after init succeeded; rc then holds the result of whichever step came
    // last.
    if (rc == 0)
        rc = engine->GetOpsInterface(&ops);
    if (rc != 0 || !ops) {
        std::fprintf(stderr, "velnar-probe: the engine did not start (%d)\n", rc);
        return 3;
    }

    int disks = 0;
    ops->OpGetDiskCount(&disks);
    // A negative count must not reach size_t, where it would become a huge size. geometry and ids
    // run in parallel: entry i of both is used for the same disk.
    std::vector<DiskGeometryInfo> geometry(size_t(disks > 0 ? disks : 0));
    std::vector<DiskIdEntry> ids(geometry.size());
    if (disks > 0) {
        ops->OpGetDiskGeometry(geometry.data(), disks);
        ops->OpGetDiskIds(ids.data(), disks);
    }
    std::printf("disks: %d\n", disks);
    for (int i = 0; i < disks; ++i) {
        DiskPhysicalInfo phys{};
        // This call takes the list index i, while the calls for actions and partitions take the
        // DiskId found at that index.
        ops->OpGetDiskPhyscialInfo(i, &phys);
        uint32_t diskMask = 0;
        const int diskRc = ops->QueryDiskSupportActions(int(ids[size_t(i)].DiskId), &diskMask);
        std::printf("disk %u: %llu bytes, %u x %u x %u, %s, scheme %s, model %s, actions 0x%x (%d)\n",
                    ids[size_t(i)].DiskId, (unsigned long long)geometry[size_t(i)].DiskSize,
                    geometry[size_t(i)].TracksPerCylinder, geometry[size_t(i)].SectorsPerTrack,
                    geometry[size_t(i)].BytesPerSector, phys.Identifier, phys.Scheme, phys.Model, diskMask, diskRc);
        int count = 0;
        const int countRc = ops->OpGetPartitionCount(int(ids[size_t(i)].DiskId), &count);
        if (countRc != 0)
            std::printf("  table unusable: error %d\n", countRc);
        // count starts at 0, so a failed call that leaves it alone gives an empty list, and the
        // loop below prints nothing.
        std::vector<PartitionInfo> records(size_t(count > 0 ? count : 0));
        if (count > 0)
            ops->OpGetPartitions(int(ids[size_t(i)].DiskId), records.data(), count);
        for (const PartitionInfo &r : records) {
            uint32_t mask = 0;
            ops->QuerySupportActions(int(r.disk_num), int(r.part_num), &mask);
            std::printf("  part %-4u %-8s type 0x%02X start %-10llu length %-10llu free %-10lld letter %-2s attr 0x%02X "
                        "label \"%s\" actions 0x%05X\n",
                        r.part_num, className(r.PartitionClass), r.PartitionType,
                        (unsigned long long)r.StartingOffset, (unsigned long long)r.PartitionLength,
                        (long long)r.FreeSectors, r.DriveLetter[0] ? r.DriveLetter : "-", r.Attributes,
                        narrow(r.VolumeLabel, 130).c_str(), mask);
        }
    }
    engine->Release();
    return 0;
}
