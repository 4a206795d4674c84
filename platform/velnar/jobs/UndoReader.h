// Reads an undo log (UndoFormat.h) from its start: the header, then each record that is whole,
// up to the first that is not, which a kill cut short: the write it was made for never began,
// and nothing after it counts.
#ifndef VELNAR_UNDOREADER_H
#define VELNAR_UNDOREADER_H

#include "UndoFormat.h"

#include <cstdint>
#include <vector>

namespace velnar {
namespace jobs {

class UndoReader {
public:
    // The log open on fd, made for [at, at+length) of an image of imageSize bytes.
    UndoReader(int fd, uint64_t at, uint64_t length, uint64_t imageSize);

    enum class Start {
        NotWhole, // no header, or one cut short: nothing in it can be trusted
        Foreign,  // not a regular file, or a header for another range or of another version
        Whole,
    };
    Start start();
    // The header read by start().
    const undo::Header &header() const { return m_header; }

    // The next whole record and its payload (old bytes, or four bytes of checksum a granule);
    // false at the log's end.
    bool next(undo::Record &head, std::vector<uint8_t> &payload);

private:
    int m_fd;
    uint64_t m_at, m_length, m_imageSize;
    uint64_t m_size = 0, m_pos = 0;
    undo::Header m_header {};
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_UNDOREADER_H
