#pragma once
// A nine-slice cut of an item's picture: a rectangle in the picture and its margins, drawn
// stretched into any rectangle with the corners kept.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "skin/SkinGraphicsTypes.h"
#include "skin/TBorderMargins.h"

class TSkinItem;
class TSkinXmlNode;

class TSkinItemSlice : public TObject
{
public:
    explicit TSkinItemSlice(TSkinItem *item);
    ~TSkinItemSlice() override;

    // Attributes Id, Left, Top, Width, Height, TransparentColor and rect; child Margins.
    void Read(const TSkinXmlNode &node);
    // Everything but the owner.
    void Assign(const TSkinItemSlice &source);
    // Same id (case-sensitive), same item and same rectangle.
    bool Equals(const TSkinItemSlice &other) const;

    int32_t Width() const { return Rect.Width(); }
    int32_t Height() const { return Rect.Height(); }
    // Move the right or the bottom edge.
    void SetWidth(int32_t value) { Rect.Right = Rect.Left + value; }
    void SetHeight(int32_t value) { Rect.Bottom = Rect.Top + value; }
    bool Empty() const { return Rect.IsEmpty(); }

    TSkinItem *Item;
    AnsiString Id;
    TRect Rect;
    TBorderMargins Margins{false};
    TColor TransparentColor = clDefault;

private:
    void ReadRectText(const AnsiString &text);

    bool m_alphaPrepared = false;
};
