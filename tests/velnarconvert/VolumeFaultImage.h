// A disk image for a conversion's tests: the new volume the conversion builds beside it is
// opened through an image that counts its writes and can fail one (as a write error or a full
// host answers) or lose one: answered as done, read back as written while the volume is being
// built, and never in the file (a write lost on its way to the medium, or one whose failure the
// library swallowed); or fail the flush that makes the volume durable.
#ifndef VELNAR_TEST_VOLUMEFAULTIMAGE_H
#define VELNAR_TEST_VOLUMEFAULTIMAGE_H

#include "DiskImage.h"
#include "EngineInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VolumeWrites {
    // The write (from 1) that fails with code, or with lost is lost; 0 for none.
    uint64_t failAt = 0;
    int code = VE_WRITE_DISK;
    bool lost = false;
    // What every flush of the volume answers instead of making it durable; 0 for none.
    int flushCode = 0;

    // What the run did: each write's place and the first four bytes it wrote (an index block's
    // "INDX", an MFT record's "FILE"), and whether failAt was reached.
    struct Write {
        uint64_t offset;
        std::string magic;
    };
    std::vector<Write> writes;
    bool fired = false;

    // The numbers (from 1) of the writes that began with magic; with last, only those that
    // nothing written later overwrote.
    std::vector<uint64_t> numbersOf(const std::string &magic, bool last = false) const;
};

class VolumeFaultImage : public velnar::DiskImage {
public:
    explicit VolumeFaultImage(VolumeWrites &writes) : m_writes(writes) {}
    std::unique_ptr<velnar::DiskImage> companion() const override;

private:
    VolumeWrites &m_writes;
};

#endif // VELNAR_TEST_VOLUMEFAULTIMAGE_H
