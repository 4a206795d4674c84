// The engine-owned answer of QueryFileSystemInfo.
#ifndef VELNAR_FILESYSTEMINFOANSWER_H
#define VELNAR_FILESYSTEMINFOANSWER_H

#include "EngineInterface.h"

namespace velnar {

// Carries one number, the sectors per cluster, to whoever asks through IFileSystemInfo. The
// constructor or a later set() stores it, GetSectorsPerCluster hands it back, and it is 0 until
// one is given.
class FileSystemInfoAnswer : public IFileSystemInfo {
public:
    explicit FileSystemInfoAnswer(int sectorsPerCluster = 0) : m_spc(sectorsPerCluster) {}
    void set(int sectorsPerCluster) { m_spc = sectorsPerCluster; }

    int Reserved0() override { return 0; }
    int Reserved1() override { return 0; }
    int Reserved2() override { return 0; }
    int GetSectorsPerCluster() override { return m_spc; }

private:
    int m_spc;
};

} // namespace velnar

#endif // VELNAR_FILESYSTEMINFOANSWER_H
