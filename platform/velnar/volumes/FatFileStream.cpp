/*
 * Serves a file's bytes in order across calls: read() resumes at the cluster and offset where the
 * last call stopped, joins neighbouring clusters into a run and fetches it with
 * FatVolume::readAt(). FatVolume::next() gives 0 at a chain's end, which read() turns into -1 if
 * bytes are still wanted. The volume is held by reference and must outlive the stream.
 */
#include "FatFileStream.h"

#include "FatVolume.h"

#include <algorithm>
#include <utility>

namespace velnar {
namespace volumes {

FatFileStream::FatFileStream(const FatVolume &volume, uint32_t firstCluster, uint64_t size, Seen seen)
    : m_volume(volume), m_cluster(firstCluster), m_size(size), m_seen(std::move(seen))
{
}

int64_t FatFileStream::read(void *buffer, uint64_t max)
{
    const uint64_t want = std::min(max, m_size - m_done);
    const uint64_t clusterBytes = m_volume.clusterBytes();
    const uint64_t limit = uint64_t(m_volume.boot().clusterCount()) + 2;
    auto *out = static_cast<uint8_t *>(buffer);
    uint64_t got = 0;
    auto step = [&] {
        m_cluster = m_volume.next(m_cluster);
        return ++m_steps <= limit;
    };
    while (got < want) {
        // The link is followed when another byte is wanted, so a file that fills its last cluster
        // never steps past it.
        if (m_within == clusterBytes) {
            if (!step())
                return -1;
            m_within = 0;
        }
        if (m_cluster < 2 || m_cluster >= limit)
            return -1;
        // The clusters that follow each other on the volume go in one read.
        const uint64_t runStart = m_volume.clusterOffset(m_cluster) + m_within;
        uint64_t runBytes = std::min(clusterBytes - m_within, want - got);
        // For 10000 bytes in 4096-byte clusters 5, 6 and 7, the run grows to 4096, 8192, then
        // 10000, leaving m_within at 1808.
        m_within += runBytes;
        while (got + runBytes < want && m_within == clusterBytes && m_volume.next(m_cluster) == m_cluster + 1) {
            if (!step())
                return -1;
            m_within = std::min(clusterBytes, want - got - runBytes);
            runBytes += m_within;
        }
        if (!m_volume.readAt(runStart, out + got, runBytes))
            return -1;
        if (m_seen)
            m_seen(runStart, out + got, runBytes);
        got += runBytes;
    }
    m_done += got;
    return int64_t(got);
}

} // namespace volumes
} // namespace velnar
