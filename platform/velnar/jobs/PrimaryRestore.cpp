#include "PrimaryRestore.h"

#include "BootSector.h"
#include "EngineInterface.h"
#include "VolumeCheck.h"

#include <algorithm>
#include <cstring>

namespace velnar {
namespace jobs {

namespace {

// What kind of volume the copy a volume was judged from tells of.
uint32_t familyOfCopy(const volumes::VolumeCheck::Verdict &verdict)
{
    const volumes::VolumeCheck::Verdict::Repair &first = verdict.repairs.front();
    if (first.offset == 1024)
        return PSI_Linux;
    const BootSector b = BootSector::parse(first.bytes.data());
    return b.kind() == BootSector::Kind::Ntfs ? PSI_NTFS : b.isFat() ? PSI_FAT32 : 0;
}

} // namespace

int PrimaryRestore::judge(DiskImage &image, uint64_t offset, uint64_t length, uint32_t family, uint64_t copyAt)
{
    m_runs.clear();
    m_before.clear();
    const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(image.fd(), offset, length, copyAt);
    if (verdict.repairs.empty())
        return VE_OK; // whole where it stands, or not whole at all: the recovery's own checks judge it
    if (!verdict.consistent || verdict.lengthBytes > length)
        return VE_VOLUME_NEEDS_CHECK;
    if (familyOfCopy(verdict) != family)
        return VE_INVALID_FILESYSTEM;
    // Repairs a few blocks apart go as one run (what lies between keeps its bytes); those far
    // apart (a meta group's descriptor block) as runs of their own, not with the gigabytes
    // between them.
    constexpr uint64_t kJoin = 64 * 1024;
    std::vector<std::pair<uint64_t, uint64_t>> spans;
    for (const auto &r : verdict.repairs)
        spans.push_back({r.offset / kSectorSize * kSectorSize,
                         (r.offset + r.bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize});
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<uint64_t, uint64_t>> runs;
    for (const auto &s : spans)
        if (!runs.empty() && s.first <= runs.back().second + kJoin)
            runs.back().second = std::max(runs.back().second, s.second);
        else
            runs.push_back(s);
    std::vector<Patch> restored, before;
    for (const auto &run : runs) {
        Patch was{offset + run.first, std::vector<uint8_t>(run.second - run.first)};
        const int rc = image.read(was.at, was.bytes.data(), was.bytes.size());
        if (rc != VE_OK)
            return rc;
        Patch now = was;
        for (const auto &r : verdict.repairs)
            if (run.first <= r.offset && r.offset < run.second)
                std::memcpy(&now.bytes[r.offset - run.first], r.bytes.data(), r.bytes.size());
        restored.push_back(std::move(now));
        before.push_back(std::move(was));
    }
    m_runs = std::move(restored);
    m_before = std::move(before);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
