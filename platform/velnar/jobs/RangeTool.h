// Runs one of the system's file-system tools in place on a byte range of an image, under the
// range library (rangeshim/): the tool is given path() and sees exactly the range, as a whole
// file, nothing before or after it. With an undo log the tool may write, and the old bytes of
// every block reach the log, durably, before the block changes; without one it only reads.
// Neither a loop device nor a copy is needed, so this works the same for a plain user.
#ifndef VELNAR_RANGETOOL_H
#define VELNAR_RANGETOOL_H

#include <cstdint>
#include <string>
#include <vector>

namespace velnar {

class DiskImage;

namespace jobs {

class RangeTool {
public:
    // undoFd: an open undo log (UndoLog::create) for the range, or -1 for a read-only run.
    RangeTool(DiskImage &image, uint64_t offset, uint64_t length, int undoFd = -1);

    // The name the tool is given for the range; no file can have it.
    static const std::string &path();
    // The range library, beside the engine's own; empty when it is missing.
    static std::string library();

    // Blocks whose old bytes need no keeping (FreeSpaceMap), one bit per undo granule.
    void setFree(std::vector<uint8_t> bits) { m_free = std::move(bits); }

    // The tool's exit status, or -1 when it could not be started (the range library or the tool
    // is missing) or was killed.
    int run(const std::vector<std::string> &argv, const std::string &input = std::string());
    const std::vector<std::string> &lines() const { return m_lines; }
    // The errno of the first write the tool could not make, to the image or to the log; 0 when
    // none failed.
    int writeError() const { return m_writeError; }

private:
    DiskImage &m_image;
    uint64_t m_offset;
    uint64_t m_length;
    int m_undoFd;
    std::vector<uint8_t> m_free;
    std::vector<std::string> m_lines;
    int m_writeError = 0;
};

} // namespace jobs
} // namespace velnar

#endif // VELNAR_RANGETOOL_H
