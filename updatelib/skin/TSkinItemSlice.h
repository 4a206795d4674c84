#pragma once
// A nine-slice cut of an item's picture: a rectangle in the picture and its margins, drawn
// stretched into any rectangle with the corners kept.

#include "framework/SysUtils.h"
#include "graphics/GraphicsTypes.h"
#include "graphics/TGraphic.h"
#include "skin/TBorderMargins.h"

class TBitmap;
class TSkinItem;
class TSkinXmlNode;

class TSkinItemSlice : public TGraphic
{
public:
    explicit TSkinItemSlice(TSkinItem *item);
    ~TSkinItemSlice() override;

    const char *ClassName() const override { return "TSkinItemSlice"; }

    // Attributes Id, Left, Top, Width, Height, TransparentColor and rect; child Margins.
    void Read(const TSkinXmlNode &node);
    // From another slice: everything but the owner.
    void Assign(TGraphic *source) override;
    // Same id (case-sensitive), same item and same rectangle.
    bool Equals(TGraphic *other) override;

    // Nine-slice drawing of the slice's part of the item's picture (else the file's).
    void Draw(TCanvas &canvas, const TRect &rect) override;

    int32_t Width() const override { return Rect.Width(); }
    int32_t Height() const override { return Rect.Height(); }
    // Move the right or the bottom edge.
    void SetWidth(int32_t value) override { Rect.Right = Rect.Left + value; }
    void SetHeight(int32_t value) override { Rect.Bottom = Rect.Top + value; }
    bool Empty() const override { return Rect.IsEmpty(); }

    // A slice is part of its skin file: it has nothing to load or save of its own.
    void LoadFromStream(TStream &) override {}
    void SaveToStream(TStream &) override {}
    void LoadFromClipboardFormat(uint16_t, uintptr_t, uintptr_t) override {}
    void SaveToClipboardFormat(uint16_t &, uintptr_t &, uintptr_t &) override {}

    TSkinItem *Item;
    AnsiString Id;
    TRect Rect;
    TBorderMargins Margins{false};
    TColor TransparentColor = clDefault;

protected:
    // Into a framework bitmap: the slice's rectangle of the picture, with the slice's
    // transparent colour when one is set.
    void AssignTo(TGraphic *dest) override;

private:
    TBitmap *SourceBitmap() const;
    void ReadRectText(const AnsiString &text);

    bool m_alphaPrepared = false;
};
