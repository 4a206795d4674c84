// Reads one FAT file front to back by following its cluster chain, clusters that lie one after
// the other read together, so a file that is not fragmented is read in a few large reads.
#ifndef VELNAR_FATFILESTREAM_H
#define VELNAR_FATFILESTREAM_H

#include <cstdint>
#include <functional>

namespace velnar {
namespace volumes {

class FatVolume;

class FatFileStream {
public:
    // Told of each run as it was read: where it lies in the volume's range, and its bytes.
    using Seen = std::function<void(uint64_t at, const void *data, uint64_t count)>;

    FatFileStream(const FatVolume &volume, uint32_t firstCluster, uint64_t size, Seen seen = Seen());

    // Reads the next up to max bytes into buffer: the count read, 0 once the whole size is read,
    // -1 when the chain ends before the size does or a read fails.
    int64_t read(void *buffer, uint64_t max);

    uint64_t remaining() const { return m_size - m_done; }

private:
    const FatVolume &m_volume;
    uint32_t m_cluster;    // the cluster the next byte lies in
    uint64_t m_within = 0; // bytes of it already read
    uint64_t m_size;
    uint64_t m_done = 0;
    uint64_t m_steps = 0;  // clusters followed: a chain longer than the volume is a loop
    Seen m_seen;
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_FATFILESTREAM_H
