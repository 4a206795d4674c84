/*
 * Holds the look of one state and the rectangle it takes from the part's picture. Read starts from
 * the previous state, applies the attributes and then the child elements, and sends transparency
 * settings to the part. CheckedRect does its validation and alpha preparation lazily, because the
 * picture is found through the part; two flags make each step run once.
 */
#include "skin/TSkinItemState.h"

#include "skin/SkinGraphics.h"
#include "skin/SkinValues.h"
#include "skin/TSkinItemPart.h"
#include "skin/TSkinXmlNode.h"

TSkinItemState::TSkinItemState(TSkinItemPart *part) : Item(part ? part->Item : nullptr), Part(part) {}

TSkinItemState::~TSkinItemState() = default;

void TSkinItemState::Assign(const TSkinItemState &source)
{
    Margins = source.Margins;
    Margins2 = source.Margins2;
    Spaces = source.Spaces;
    Font = source.Font;
    Pen = source.Pen;
    Brush = source.Brush;
    Frames = source.Frames;
    Shadow = source.Shadow;
    Animation = source.Animation;
    Rect = source.Rect;
    Color = source.Color;
    Type = source.Type;
    Alignment = source.Alignment;
    // The copy may belong to a part with another picture, so CheckedRect has to start over.
    RectChecked = false;
    AlphaPrepared = false;
}

void TSkinItemState::Read(const TSkinXmlNode &node, const TSkinItemState *previous)
{
    if (previous) {
        Rect = previous->Rect;
        Margins = previous->Margins;
        Font = previous->Font;
    }
    if (Part)
        Part->ReadTransparency(node);
    Type = SkinStateType(node.Attr("type"));
    Rect.Left = SkinStrToIntDef(node.Attr("Left"), Rect.Left);
    Rect.Top = SkinStrToIntDef(node.Attr("Top"), Rect.Top);
    // Right and Bottom do not fall back to the previous state. With Left 10 and Width 20 but no
    // Right, Right becomes 30; without Width too, it equals Left and the rectangle has no width.
    // An explicit 0 counts as missing.
    Rect.Right = SkinStrToIntDef(node.Attr("Right"), 0);
    if (Rect.Right == 0)
        Rect.Right = SkinStrToIntDef(node.Attr("Width"), 0) + Rect.Left;
    Rect.Bottom = SkinStrToIntDef(node.Attr("Bottom"), 0);
    if (Rect.Bottom == 0)
        Rect.Bottom = SkinStrToIntDef(node.Attr("Height"), 0) + Rect.Top;

    int margins = 0;
    for (int i = 0; i < node.ElementCount(); ++i) {
        const TSkinXmlNode child = node.Element(i);
        const AnsiString name = child.Name();
        if (SkinSameText(name, "Color")) {
            Color = SkinStrToColorDef(child.Text(), clNone);
        } else if (SkinSameText(name, "Margins")) {
            if (margins == 0)
                Margins.Read(child);
            else if (margins == 1)
                Margins2.Read(child);
            // Elements after the second are counted but not read.
            ++margins;
        } else if (SkinSameText(name, "Spaces")) {
            Spaces.Read(child);
        } else if (SkinSameText(name, "Alignment")) {
            Alignment = SkinStrToIntDef(child.Text(), 0);
        } else if (SkinSameText(name, "Font")) {
            Font.Read(child);
        } else if (SkinSameText(name, "Pen")) {
            Pen.Read(child);
        } else if (SkinSameText(name, "Brush")) {
            Brush.Read(child);
        } else if (SkinSameText(name, "Shadow")) {
            Shadow.Read(child);
        } else if (SkinSameText(name, "Frame")) {
            Frames.Read(child);
        } else if (SkinSameText(name, "Animation")) {
            Animation.Read(child);
        }
    }
    // A single Margins element serves both sets. With none, Margins keeps the inherited values and
    // Margins2 is left alone.
    if (margins == 1)
        Margins2 = Margins;
}

TRect TSkinItemState::CheckedRect()
{
    TSkinImageRef *ref = Part ? Part->PictureRef() : nullptr;
    TGraphic *picture = ref ? ref->Bitmap() : nullptr;
    // Leaves before the flags are set, so the check still runs once a picture is there.
    if (!picture)
        return Rect;
    if (!RectChecked) {
        RectChecked = true;
        // Right and Bottom are exclusive: in a picture 100 wide, 100 passes and 101 empties the
        // rectangle. This comes before the alpha step, which writes to the pixels inside Rect.
        if (Rect.Left < 0 || Rect.Top < 0 || Rect.Right > SkinGraphicWidth(picture) ||
            Rect.Bottom > SkinGraphicHeight(picture))
            Rect = TRect();
    }
    if (!AlphaPrepared) {
        AlphaPrepared = true;
        if (Part->TransparentMode != 2)
            SkinSetAlphaInRect(picture, Rect, 255);
    }
    return Rect;
}
