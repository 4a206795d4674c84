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

int PrimaryRestore::judge(DiskImage &image, uint64_t offset, uint64_t length, uint32_t family)
{
    m_bytes.clear();
    const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(image.fd(), offset, length);
    if (verdict.repairs.empty())
        return VE_OK; // whole where it stands, or not whole at all: the recovery's own checks judge it
    if (!verdict.consistent || verdict.lengthBytes > length)
        return VE_VOLUME_NEEDS_CHECK;
    if (familyOfCopy(verdict) != family)
        return VE_INVALID_FILESYSTEM;
    // One run from the first repaired sector to the last; what lies between the repairs (the
    // rest of an ext volume's first block, a descriptor block still sound) keeps its bytes.
    uint64_t from = UINT64_MAX, until = 0;
    for (const auto &r : verdict.repairs) {
        from = std::min(from, r.offset / kSectorSize * kSectorSize);
        until = std::max(until, (r.offset + r.bytes.size() + kSectorSize - 1) / kSectorSize * kSectorSize);
    }
    std::vector<uint8_t> run(until - from);
    const int rc = image.read(offset + from, run.data(), run.size());
    if (rc != VE_OK)
        return rc;
    for (const auto &r : verdict.repairs)
        std::memcpy(&run[r.offset - from], r.bytes.data(), r.bytes.size());
    m_at = offset + from;
    m_bytes = std::move(run);
    return VE_OK;
}

} // namespace jobs
} // namespace velnar
