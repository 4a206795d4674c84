#include "PrimaryRestore.h"

#include "EngineInterface.h"
#include "VolumeCheck.h"

namespace velnar {
namespace jobs {

PrimaryRestore::~PrimaryRestore()
{
    putBack(0);
}

int PrimaryRestore::restore(DiskImage &image, uint64_t offset, uint64_t length)
{
    const volumes::VolumeCheck::Verdict verdict = volumes::VolumeCheck::check(image.fd(), offset, length);
    if (!verdict.consistent || verdict.repairs.empty())
        return VE_OK; // nothing to put back; the recovery's own checks judge the volume
    const size_t mark = m_undo.size();
    int rc = VE_OK;
    for (const auto &repair : verdict.repairs) {
        Undo undo{&image, offset + repair.offset, std::vector<uint8_t>(repair.bytes.size())};
        rc = image.read(undo.at, undo.bytes.data(), undo.bytes.size());
        if (rc != VE_OK)
            break;
        m_undo.push_back(std::move(undo));
        rc = image.write(offset + repair.offset, repair.bytes.data(), repair.bytes.size());
        if (rc != VE_OK)
            break;
    }
    if (rc == VE_OK)
        rc = image.flush();
    if (rc != VE_OK)
        putBack(mark);
    return rc;
}

void PrimaryRestore::putBack(size_t from)
{
    // Last written first: two repairs of one volume never overlap, but the order costs nothing.
    for (size_t i = m_undo.size(); i > from; --i) {
        const Undo &undo = m_undo[i - 1];
        undo.image->write(undo.at, undo.bytes.data(), undo.bytes.size());
        undo.image->flush();
    }
    m_undo.resize(from);
}

} // namespace jobs
} // namespace velnar
