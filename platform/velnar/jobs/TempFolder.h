// The folder under $TMPDIR that holds this process's temporary partition copies.
//
// A copy is removed by its owner when the job ends; a process killed meanwhile cannot. Each
// process therefore keeps its copies in a folder of its own and holds a lock on a file in it for
// as long as it lives. The next engine start removes every such folder whose lock nobody holds,
// and leaves those of processes still running alone.
#ifndef VELNAR_TEMPFOLDER_H
#define VELNAR_TEMPFOLDER_H

#include <string>

namespace velnar {
namespace jobs {

class TempFolder {
public:
    // This process's folder under $TMPDIR (or /tmp), made on first use; $TMPDIR itself when it
    // cannot be made.
    static std::string path();
    // Removes the folders, and the copies in them, of processes that have ended.
    static void clearAbandoned();

private:
    static std::string base();
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_TEMPFOLDER_H
