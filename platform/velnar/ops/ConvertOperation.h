#ifndef VELNAR_CONVERTOPERATION_H
#define VELNAR_CONVERTOPERATION_H

#include "Operation.h"

#include <string>

namespace velnar {

class DiskImage;

// Turns a FAT file system into NTFS, keeping its files. Whether it can is judged when it is
// queued, from the volume on image (its checker, tables and folders), not at commit.
class ConvertOperation : public Operation {
public:
    ConvertOperation(int disk, uint32_t part, const ConvertPartitionParam &param, DiskImage *image);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

private:
    uint32_t m_target;
    DiskImage *m_image;
    // What the new volume will use, as validate() found; 0 until then.
    mutable uint64_t m_ntfsBytes = 0;
};

} // namespace velnar

#endif // VELNAR_CONVERTOPERATION_H
