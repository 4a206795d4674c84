/*
 * Supplies everything a stream can derive from Read, Write and one Seek form. Position and size
 * come from seeking, and the exact-count calls turn a short transfer into an exception. The two
 * Seek defaults convert and call each other, so overriding either one serves both. CopyFrom is
 * built on the exact-count calls and works between streams of different kinds.
 */
#include "framework/TStream.h"

#include "framework/EReadError.h"
#include "framework/EStreamError.h"
#include "framework/EWriteError.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {
// Guards the two default Seek forms against calling each other for ever when a descendant
// overrides neither.
class SeekDepth
{
public:
    explicit SeekDepth(int &depth) : m_depth(depth)
    {
        if (++m_depth > 1) {
            // A throwing constructor means the destructor will not run, so the count is taken back
            // by hand. The outer guard then returns it to 0.
            --m_depth;
            throw EStreamError("Stream does not implement Seek");
        }
    }
    ~SeekDepth() { --m_depth; }

private:
    int &m_depth;
};
}

TStream::~TStream() = default;

int32_t TStream::Seek(int32_t offset, uint16_t origin)
{
    SeekDepth guard(m_seekDepth);
    // An origin other than current or end counts as the beginning.
    const TSeekOrigin o = origin == soFromCurrent ? TSeekOrigin::soCurrent
                        : origin == soFromEnd   ? TSeekOrigin::soEnd
                                                : TSeekOrigin::soBeginning;
    return int32_t(Seek(int64_t(offset), o));
}

int64_t TStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Checked before narrowing, as a cut-off offset would seek to the wrong place without notice.
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        throw EStreamError("Stream seek offset out of range");
    SeekDepth guard(m_seekDepth);
    return Seek(int32_t(offset), uint16_t(origin));
}

int64_t TStream::GetSize()
{
    // Measures by moving to the end and then restores the old position, so it works only on a
    // stream that can seek.
    const int64_t pos = Seek(int64_t(0), TSeekOrigin::soCurrent);
    const int64_t size = Seek(int64_t(0), TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

// Does nothing by default; a descendant that can be resized overrides one of the two forms.
void TStream::SetSize(int32_t)
{
}

void TStream::SetSize(int64_t newSize)
{
    if (newSize < std::numeric_limits<int32_t>::min() || newSize > std::numeric_limits<int32_t>::max())
        throw EStreamError("Stream size out of range");
    SetSize(int32_t(newSize));
}

void TStream::ReadBuffer(void *buffer, int32_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream &source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    const int64_t total = count;
    // The extra byte keeps the buffer non-empty when an empty source makes count 0. For 100000
    // bytes the blocks are 61441 and 38559.
    std::vector<char> buffer(size_t(std::min<int64_t>(count, 61440)) + 1);
    while (count > 0) {
        const int32_t n = int32_t(std::min<int64_t>(count, int64_t(buffer.size())));
        // Throws if the source ends early; blocks already written stay in the target.
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}
