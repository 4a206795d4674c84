#ifndef VELNAR_DELETEOPERATION_H
#define VELNAR_DELETEOPERATION_H

#include "Operation.h"
#include "jobs/Jobs.h"

namespace velnar {

// Removes a partition's entry, after overwriting its data when asked to.
class DeleteOperation : public Operation {
public:
    DeleteOperation(int disk, uint32_t part, const RemovePartitionParam &param);

    int validate(const Layouts &layouts) const override;
    uint64_t preview(Layouts &layouts) const override;
    int execute(CommitContext &ctx) override;

    static int shredPasses(uint32_t level);
    // Whether a shred that ended with rc had already overwritten part of its range.
    static bool shredBegan(int rc);
    // Shreds p and writes next, the disk's layout without it. Once shredding has begun the file
    // system is gone and an entry left behind would point at a broken volume, so the journal
    // holds next before the first pass: a stop, a failure or a kill during the shred all end
    // with the entry gone (a kill at the next start), one that never began with it kept.
    // Returns the shred's code, or the table's when the shred went well.
    static int shredAndRemove(CommitContext &ctx, int disk, const Partition &p, const Layout &next, int passes,
                              const jobs::Progress &progress);

private:
    bool m_shred;
    uint32_t m_level;
};

} // namespace velnar

#endif // VELNAR_DELETEOPERATION_H
