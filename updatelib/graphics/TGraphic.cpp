/*
 * Builds the shared picture behaviour on the two virtual stream methods. File access opens a
 * stream and passes it to LoadFromStream or SaveToStream, and the persisted form puts a byte count
 * in front of the same data. Assignment is handed to the source, which is asked to fill the
 * destination and by default refuses with an EConvertError.
 */
#include "graphics/TGraphic.h"

#include "base/TWideFileStream.h"
#include "framework/EConvertError.h"
#include "framework/TStream.h"

#include <algorithm>
#include <memory>
#include <vector>

TGraphic::TGraphic() = default;
TGraphic::~TGraphic() = default;

void TGraphic::LoadFromFile(const WideString &fileName)
{
    TWideFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TGraphic::SaveToFile(const WideString &fileName)
{
    TWideFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TGraphic::LoadFromClipboardFormat(uint16_t, uintptr_t, uintptr_t) {}
void TGraphic::SaveToClipboardFormat(uint16_t &, uintptr_t &, uintptr_t &) {}

// Identity only: two separate pictures with the same pixels are unequal unless a subclass
// overrides this.
bool TGraphic::Equals(TGraphic *other)
{
    return other == this;
}

void TGraphic::Assign(TGraphic *source)
{
    if (!source)
        throw EConvertError(StrFormat("Cannot assign a nil to a %s", ClassName()));
    source->AssignTo(this);
}

void TGraphic::AssignTo(TGraphic *dest)
{
    throw EConvertError(StrFormat("Cannot assign a %s to a %s", ClassName(), dest ? dest->ClassName() : "nil"));
}

void TGraphic::SetSize(int32_t width, int32_t height)
{
    SetWidth(width);
    SetHeight(height);
}

void TGraphic::ReadData(TStream &stream)
{
    int32_t size = 0;
    stream.ReadBuffer(&size, sizeof size);
    // A negative count is read as an empty picture; LoadFromStream still runs, on a stream of zero
    // bytes.
    if (size < 0)
        size = 0;
    // The picture reads to the end of its stream, so it gets exactly its own bytes.
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0)
        stream.ReadBuffer(bytes.data(), size);
    // Keeps a reference to the bytes, so the vector has to outlive it. Reads are cut at the end:
    // with 10 bytes and position 8, a request for 4 returns 2.
    class SliceStream : public TStream
    {
    public:
        explicit SliceStream(const std::vector<char> &b) : m_b(b) {}
        int32_t Read(void *buffer, int32_t count) override
        {
            const int64_t n = std::min<int64_t>(count, int64_t(m_b.size()) - m_pos);
            if (n <= 0)
                return 0;
            std::copy(m_b.begin() + m_pos, m_b.begin() + m_pos + n, static_cast<char *>(buffer));
            m_pos += n;
            return int32_t(n);
        }
        int32_t Write(const void *, int32_t) override { return 0; }
        int64_t Seek(int64_t offset, TSeekOrigin origin) override
        {
            const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? m_pos : int64_t(m_b.size());
            // Only the lower side is clamped. A position past the end is allowed, because Read
            // then finds nothing left and returns 0.
            m_pos = std::max<int64_t>(0, base + offset);
            return m_pos;
        }

    private:
        const std::vector<char> &m_b;
        int64_t m_pos = 0;
    } slice(bytes);
    LoadFromStream(slice);
}

void TGraphic::WriteData(TStream &stream)
{
    // The count goes first: write a placeholder, the picture, then the real count.
    const int64_t start = stream.GetPosition();
    int32_t size = 0;
    stream.WriteBuffer(&size, sizeof size);
    SaveToStream(stream);
    const int64_t end = stream.GetPosition();
    // With start 100 and a 50-byte picture, end is 154 and the count is 154 - 100 - 4 = 50.
    size = int32_t(end - start - int64_t(sizeof size));
    stream.SetPosition(start);
    stream.WriteBuffer(&size, sizeof size);
    // Back to the end, or the caller's next write would overwrite the picture.
    stream.SetPosition(end);
}

void TGraphic::SetTransparent(bool value)
{
    if (value != m_transparent) {
        m_transparent = value;
        Changed();
    }
}

void TGraphic::Changed()
{
    // Set before the callback, so a handler already sees Modified() as true and may clear it.
    m_modified = true;
    if (OnChange)
        OnChange(this);
}
