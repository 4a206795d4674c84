// Which image files are the engine's disks: VELNAR_DISKS (paths separated by ':') when set;
// else the [Disks] section of "VelnarLib.ini" beside the library; else the demo disks under
// $XDG_DATA_HOME/tessary/disks, made on first use.
#ifndef VELNAR_DISKSET_H
#define VELNAR_DISKSET_H

#include <string>
#include <vector>

namespace velnar {

class DiskSet {
public:
    // libraryDir: the folder of libVelnarLib.so (where the ini is looked for).
    static std::vector<std::string> discover(const std::string &libraryDir);
    // The values of the [Disks] section in file order; relative paths are taken from the ini's folder.
    static std::vector<std::string> readIni(const std::string &iniPath);
    static std::string demoFolder();
    static std::string libraryFolder();
};

} // namespace velnar

#endif // VELNAR_DISKSET_H
