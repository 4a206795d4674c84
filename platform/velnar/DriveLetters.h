// Drive letters across every disk the engine lists. Each image keeps its own letters file, so
// two images can name one letter; a letter names one volume of the machine all the same.
#ifndef VELNAR_DRIVELETTERS_H
#define VELNAR_DRIVELETTERS_H

#include "Layout.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace velnar {

class DriveLetters {
public:
    // The first volume in disk order that names a letter keeps it. A later one that names the
    // same letter gets the letter it was given at an earlier settle, while no file names it;
    // else the lowest letter no volume has; none when every one is taken. Nothing is written:
    // a commit to that disk keeps what is shown.
    void settle(std::vector<Layout> &disks);

private:
    // (disk, first sector) of each volume given a letter its file did not name.
    std::map<std::pair<int, uint64_t>, char> m_given;
};

} // namespace velnar

#endif // VELNAR_DRIVELETTERS_H
