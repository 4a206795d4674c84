/*
 * Passes a new volume's reads and writes on to its file, records each write and fails or hides the
 * one picked. Every VolumeFile that companion() makes shares the caller's one VolumeWrites, so the
 * numbering runs on from one to the next and the struct must outlive them all. numbersOf() then
 * searches that record for writes by their first bytes.
 */
#include "VolumeFaultImage.h"

#include <algorithm>
#include <cstring>

namespace {

class VolumeFile : public velnar::DiskImage {
public:
    explicit VolumeFile(VolumeWrites &writes) : m_writes(writes) {}

    int read(uint64_t offset, void *buffer, uint64_t length) override
    {
        const int rc = DiskImage::read(offset, buffer, length);
        // Before a write is lost m_lost is empty, so its range ends at 0 and nothing is copied.
        if (rc == VE_OK)
            copyOverlap(m_lostAt, m_lost.data(), m_lost.size(), offset, static_cast<uint8_t *>(buffer), length);
        return rc;
    }

    int write(uint64_t offset, const void *buffer, uint64_t length) override
    {
        m_writes.writes.push_back({offset, std::string(static_cast<const char *>(buffer), size_t(std::min<uint64_t>(4, length)))});
        // The write is already recorded, so the count is its number from 1, and failAt 0 matches
        // none.
        const uint64_t n = m_writes.writes.size();
        if (n != m_writes.failAt) {
            // What is written later over the lost bytes is what they read as from then on.
            copyOverlap(offset, static_cast<const uint8_t *>(buffer), length, m_lostAt, m_lost.data(), m_lost.size());
            return DiskImage::write(offset, buffer, length);
        }
        m_writes.fired = true;
        if (!m_writes.lost)
            return m_writes.code;
        m_lostAt = offset;
        m_lost.assign(static_cast<const uint8_t *>(buffer), static_cast<const uint8_t *>(buffer) + length);
        return VE_OK;
    }

    int flush() override { return m_writes.flushCode ? m_writes.flushCode : DiskImage::flush(); }

private:
    // Copies the part of [from, from+count) that falls in [to, to+length).
    static void copyOverlap(uint64_t from, const uint8_t *in, uint64_t count, uint64_t to, uint8_t *out, uint64_t length)
    {
        // Bytes lost at 4096 to 8192 and a later write at 6144 to 10240 meet in 6144 to 8192: 2048
        // bytes go to out + 2048.
        const uint64_t begin = std::max(from, to), end = std::min(from + count, to + length);
        if (begin < end)
            std::memcpy(out + (begin - to), in + (begin - from), size_t(end - begin));
    }

    VolumeWrites &m_writes;
    uint64_t m_lostAt = 0;
    std::vector<uint8_t> m_lost;
};

} // namespace

std::vector<uint64_t> VolumeWrites::numbersOf(const std::string &magic, bool last) const
{
    std::vector<uint64_t> numbers;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (writes[i].magic != magic)
            continue;
        bool overwritten = false;
        // A later write counts as overwriting only when it starts at the same offset.
        for (size_t j = i + 1; last && !overwritten && j < writes.size(); ++j)
            overwritten = writes[j].offset == writes[i].offset;
        if (!overwritten)
            numbers.push_back(i + 1);
    }
    return numbers;
}

std::unique_ptr<velnar::DiskImage> VolumeFaultImage::companion() const
{
    return std::make_unique<VolumeFile>(m_writes);
}
