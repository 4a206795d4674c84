/*
 * Cuts a rectangle out of an item's picture and draws it or copies it into a bitmap. Read fills
 * the rectangle, margins and colour key from XML. Draw and AssignTo both get the picture through
 * SourceBitmap, which tries the item first and then its skin file. The slice does not own that
 * bitmap, yet a keyed Draw writes alpha into it.
 */
#include "skin/TSkinItemSlice.h"

#include "base/FSClasses.h"
#include "graphics/BitmapUtils.h"
#include "graphics/NineSlice.h"
#include "graphics/TBitmap.h"
#include "skin/SkinGraphics.h"
#include "skin/SkinValues.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItem.h"
#include "skin/TSkinXmlNode.h"

TSkinItemSlice::TSkinItemSlice(TSkinItem *item) : Item(item) {}

TSkinItemSlice::~TSkinItemSlice() = default;

void TSkinItemSlice::Assign(TGraphic *source)
{
    auto *slice = dynamic_cast<TSkinItemSlice *>(source);
    if (!slice) {
        TGraphic::Assign(source);
        return;
    }
    Id = slice->Id;
    Rect = slice->Rect;
    Margins = slice->Margins;
    TransparentColor = slice->TransparentColor;
    // The rectangle may be a new one, so the next keyed Draw has to set its alpha again.
    m_alphaPrepared = false;
}

bool TSkinItemSlice::Equals(TGraphic *other)
{
    auto *slice = dynamic_cast<TSkinItemSlice *>(other);
    // Margins and colour are not compared, so two slices that draw differently can still be equal.
    return slice && Id == slice->Id && Item == slice->Item && Rect == slice->Rect;
}

TBitmap *TSkinItemSlice::SourceBitmap() const
{
    if (!Item)
        return nullptr;
    TSkinImageRef *ref = &Item->Picture;
    if (!ref->IsSet() && Item->File)
        ref = &Item->File->DefaultPicture;
    return SkinAsBitmap(ref->Bitmap());
}

void TSkinItemSlice::Draw(TCanvas &canvas, const TRect &rect)
{
    TBitmap *bitmap = SourceBitmap();
    if (!bitmap)
        return;
    const bool keyed = SkinColorIsSet(TransparentColor);
    // The colour key decides what shows; the alpha of those pixels must not hide them too.
    if (keyed && !m_alphaPrepared) {
        // Once per slice is enough, because the changed alpha stays in the bitmap.
        m_alphaPrepared = true;
        SetAlphaInRect(*bitmap, Rect, 255);
    }
    if (Width() < 1 || Height() < 1)
        return;
    // A colour key takes precedence over the alpha channel of a 32-bit bitmap.
    const int mode = keyed ? nsmColorKey : bitmap->PixelFormat() == pf32bit ? nsmAlpha : nsmCopy;
    const TSliceMargins margins{Margins.Left, Margins.Right, Margins.Top, Margins.Bottom};
    DrawNineSliceFromBitmap(canvas.Handle(), rect, bitmap->Handle(), Rect, nullptr, nslAll, TransparentColor, mode,
                            margins, margins);
}

void TSkinItemSlice::AssignTo(TGraphic *dest)
{
    auto *target = dynamic_cast<TBitmap *>(dest);
    if (!target) {
        TGraphic::AssignTo(dest);
        return;
    }
    TBitmap *bitmap = SourceBitmap();
    if (!bitmap || !CopyBitmapRect(*bitmap, Rect, *target))
        return;
    if (SkinColorIsSet(TransparentColor))
        target->SetTransparentColor(TransparentColor);
}

void TSkinItemSlice::Read(const TSkinXmlNode &node)
{
    Id = node.Attr("Id");
    Rect.Left = SkinStrToIntDef(node.Attr("Left"), 0);
    Rect.Top = SkinStrToIntDef(node.Attr("Top"), 0);
    Rect.Right = Rect.Left + SkinStrToIntDef(node.Attr("Width"), 0);
    Rect.Bottom = Rect.Top + SkinStrToIntDef(node.Attr("Height"), 0);
    TransparentColor = SkinStrToColorDef(node.Attr("TransparentColor"), TransparentColor);
    // The combined text is a fallback for when the separate attributes give no area.
    if (Rect.IsEmpty())
        ReadRectText(node.Attr("rect"));
    const TSkinXmlNode margins = node.FindElement("Margins");
    if (!margins.IsNull())
        Margins.Read(margins);
}

// "l,t,w,h": fills left, top, right and bottom in turn up to the first number missing or not
// parsable (-1 counts as not parsable).
void TSkinItemSlice::ReadRectText(const AnsiString &text)
{
    const TCharSet comma = CharSetOf(",");
    int position = 1;
    for (int field = 0; field < 4; ++field) {
        const int32_t value = SkinStrToIntDef(ExtractToken(text, position, comma), -1);
        if (value == -1)
            return;
        // Left and Top must come first, because the sizes are added to them: "10,20,30,40" gives
        // Right 10 + 30 = 40 and Bottom 20 + 40 = 60. A text of "10,20" leaves Right and Bottom as
        // they were.
        switch (field) {
        case 0: Rect.Left = value; break;
        case 1: Rect.Top = value; break;
        case 2: Rect.Right = Rect.Left + value; break;
        case 3: Rect.Bottom = Rect.Top + value; break;
        }
    }
}
