// Feeds arbitrary partitions to the volume readers: boot sectors, superblocks and whatever they
// point at. Byte 0 is the partition's length in MiB beyond the bytes given (read as zeros),
// the rest its first bytes. Besides "no crash, no undefined behaviour, no huge allocation",
// whatever a reader accepts must fit the partition.
#include "BootSector.h"
#include "ExtVolume.h"
#include "FatVolume.h"
#include "NtfsVolume.h"
#include "Volume.h"
#include "VolumeCheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

using namespace velnar;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void exercise(volumes::Volume &v, uint64_t length)
{
    check(v.sizeBytes() <= length);
    check(v.freeBytes() <= v.sizeBytes());
    (void)v.label();
    std::vector<volumes::Entry> entries;
    if (!v.list("/", entries))
        return;
    char buffer[4096];
    int rounds = 0;
    for (const volumes::Entry &e : entries) {
        if (++rounds > 8)
            break;
        if (e.folder) {
            std::vector<volumes::Entry> inner;
            v.list("/" + e.name, inner);
        } else {
            const int64_t got = v.read("/" + e.name, 0, buffer, sizeof buffer);
            check(got <= int64_t(sizeof buffer));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint64_t length = std::max<uint64_t>(size - 1, uint64_t(data[0]) << 20);
    const int fd = memfd_create("partition", MFD_CLOEXEC);
    check(fd >= 0);
    check(ftruncate(fd, off_t(length)) == 0);
    check(pwrite(fd, data + 1, size - 1, 0) == ssize_t(size - 1));

    if (size > 512) {
        const jobs::BootSector b = jobs::BootSector::parse(data + 1);
        if (b.fitsIn(length / 512))
            check(b.totalSectors() <= length / 512);
    }
    if (auto fat = volumes::FatVolume::open(fd, 0, length, false))
        exercise(*fat, length);
    if (auto ntfs = volumes::NtfsVolume::open(fd, 0, length, false)) {
        exercise(*ntfs, length);
        (void)ntfs->minimumBytes();
    }
    if (auto ext = volumes::ExtVolume::open(fd, 0, length, false)) {
        exercise(*ext, length);
        check(ext->minimumBytes() <= ext->sizeBytes());
    }
    // The judge of lost volumes reads the same hostile bytes; what it calls whole must fit.
    const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(fd, 0, length);
    check(!verdict.consistent || (verdict.lengthBytes > 0 && verdict.lengthBytes <= length));
    ::close(fd);
    return 0;
}
