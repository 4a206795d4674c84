#pragma once
// The abstract picture: loads and saves itself, draws into a rectangle of a canvas, and tells
// OnChange of every change. Its persisted form (ReadData / WriteData) is a 32-bit byte count
// followed by what SaveToStream writes.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "graphics/GraphicsTypes.h"

#include <cstdint>
#include <functional>

class TCanvas;
class TStream;

class TGraphic : public TObject
{
public:
    TGraphic();
    ~TGraphic() override;

    virtual void LoadFromFile(const WideString &fileName);
    virtual void SaveToFile(const WideString &fileName);
    // From the stream's position to its end.
    virtual void LoadFromStream(TStream &stream) = 0;
    virtual void SaveToStream(TStream &stream) = 0;
    // Clipboard transfer; pictures that have none do nothing.
    virtual void LoadFromClipboardFormat(uint16_t format, uintptr_t data, uintptr_t palette);
    virtual void SaveToClipboardFormat(uint16_t &format, uintptr_t &data, uintptr_t &palette);

    virtual void Draw(TCanvas &canvas, const TRect &rect) = 0;
    virtual bool Equals(TGraphic *other);
    // Takes over another picture's content; raises EConvertError when the kinds do not mix.
    virtual void Assign(TGraphic *source);

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual void SetSize(int32_t width, int32_t height);
    virtual bool Empty() const = 0;

    virtual void ReadData(TStream &stream);
    virtual void WriteData(TStream &stream);

    bool Transparent() const { return m_transparent; }
    virtual void SetTransparent(bool value);
    bool Modified() const { return m_modified; }
    void SetModified(bool value) { m_modified = value; }

    std::function<void(TGraphic *sender)> OnChange;

    // The kind's name, for messages.
    virtual const char *ClassName() const = 0;

protected:
    virtual void Changed();
    // The other side of Assign: lets the source fill the destination; raises EConvertError.
    virtual void AssignTo(TGraphic *dest);

private:
    bool m_transparent = false;
    bool m_modified = false;
};

// Picture kinds as the format table knows them: a factory per kind.
typedef TGraphic *(*TGraphicClass)();
