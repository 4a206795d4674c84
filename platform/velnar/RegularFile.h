// Reading a small text file the engine keeps beside an image or the library (sidecar, ini).
#ifndef VELNAR_REGULARFILE_H
#define VELNAR_REGULARFILE_H

#include <string>

namespace velnar {

class RegularFile {
public:
    // The whole file into text; false when it is missing, unreadable or not a regular file.
    // The open does not block, so a FIFO (or a device) under the name cannot stall a start
    // until some writer appears.
    static bool read(const std::string &path, std::string &text);
};

} // namespace velnar

#endif // VELNAR_REGULARFILE_H
