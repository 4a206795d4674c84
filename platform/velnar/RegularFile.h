// Opening the files the engine keeps beside an image or is pointed at (images, journals,
// sidecars, the ini), and reading the small text ones whole.
//
// The open does not block, so a FIFO (or a device) under the name cannot stall a start until
// some writer appears; only a regular file is kept.
#ifndef VELNAR_REGULARFILE_H
#define VELNAR_REGULARFILE_H

#include <cstdint>
#include <string>

namespace velnar {

class RegularFile {
public:
    // A blocking descriptor of path opened with flags (close-on-exec; made 0644 with O_CREAT);
    // -1 when it cannot be opened or is not a regular file (errno EINVAL then). size, when
    // given, learns the file's length.
    static int open(const std::string &path, int flags, uint64_t *size = nullptr);
    // The whole file into text; false when it is missing, unreadable or not a regular file.
    static bool read(const std::string &path, std::string &text);
};

} // namespace velnar

#endif // VELNAR_REGULARFILE_H
