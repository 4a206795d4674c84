// Who else holds an image file: a loop device backed by it (a file system on the image may be
// mounted through it) or another process that has it open for writing (a virtual machine, a
// file-system driver in user space, a tool writing it). Changing an image held like that would
// move bytes under someone's feet, so the engine lists such a disk but changes nothing on it.
//
// Loop devices are read from sysfs, which names each one's backing file and range; other
// processes' open files from /proc/<pid>/fd and fdinfo, as far as this process may read them.
// This process's own descriptors are never counted.
#ifndef VELNAR_IMAGEHOLDERS_H
#define VELNAR_IMAGEHOLDERS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace velnar {

class ImageHolders {
public:
    // Takes stock once, of the files open as fds (descriptors of this process, -1 skipped).
    explicit ImageHolders(const std::vector<int> &fds);

    // What holds the file of fds[i], one short phrase ("attached to /dev/loop0 at byte 1048576",
    // "open for writing by process 812 (qemu-system-x86)"); empty when nothing does.
    const std::string &of(size_t i) const;

private:
    void scanLoopDevices();
    void scanProcesses();
    // The index of the file with that identity, or -1.
    int find(dev_t dev, ino_t ino) const;
    void note(int index, const std::string &what);

    struct File {
        dev_t dev = 0;
        ino_t ino = 0;
        bool known = false;
        std::string heldBy;
    };
    std::vector<File> m_files;
};

} // namespace velnar

#endif // VELNAR_IMAGEHOLDERS_H
