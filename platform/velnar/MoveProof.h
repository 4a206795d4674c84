// Whether an image holds what a move's journal record relies on: every byte the repair writes
// is where the record says, as the record's sums say (the moved bytes at their new place, the
// rest at the old one, the bytes kept in the journal in their stead), the bytes the step under
// way was overwriting are as they were or as it leaves them, and where the repair writes over
// bytes that are not the move's own, they are the move's bytes still standing where the move
// left them. Checked in full, before the repair writes anything.
#ifndef VELNAR_MOVEPROOF_H
#define VELNAR_MOVEPROOF_H

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

class DiskImage;
struct JournalRecord;
struct JournalSum;

class MoveProof {
public:
    // record is a Move whose fields were found sound (inside the image, its lanes whole).
    MoveProof(DiskImage &image, const JournalRecord &record, const std::vector<uint8_t> &backup);

    // Why the record may not be acted on (empty when it may).
    std::string fault();

private:
    enum class Where { Dst, Src, Backup };
    // Bytes [from, to) of the move and where they are now (into: the backup's byte for from).
    struct Place {
        uint64_t from, to;
        Where where;
        uint64_t into;
    };
    // [a, b) counted from the moving edge.
    void place(uint64_t a, uint64_t b, Where where, uint64_t into = 0);
    // Bytes [x, x+n) of the move, from where they are; false when a read fails.
    bool read(uint64_t x, uint8_t *out, uint64_t n);
    std::string checkSums(const std::vector<JournalSum> &sums);
    // [at, +length) of the image, which the step under way was overwriting with the move's
    // bytes at at - dst: each sector holds before's or those.
    std::string checkOverwritten(uint64_t at, uint64_t length, const uint8_t *before);
    // The end of the run of the move's bytes from from on that its sums cover (from: none).
    uint64_t reach(uint64_t from) const;
    // Where the repair writes over bytes it does not carry: those must be the ones it writes.
    std::string checkStanding();
    // [at, +n) of the image holds the move's bytes from x on, sector by sector, or where a
    // sector does not, the bytes at alt (alt: the move's bytes from *alt on; with altAt, the
    // image at altAt), which a step cut short wrote there.
    std::string checkStands(uint64_t at, uint64_t x, uint64_t n, const uint64_t *alt, const uint64_t *altAt);
    // The place that holds the move's byte x.
    const Place &placeOf(uint64_t x) const;

    DiskImage &m_image;
    const JournalRecord &m_rec;
    const std::vector<uint8_t> &m_backup;
    bool m_right;
    std::vector<Place> m_places;
};

} // namespace velnar

#endif // VELNAR_MOVEPROOF_H
