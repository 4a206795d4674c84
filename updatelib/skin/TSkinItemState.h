#pragma once
// One state of a part (normal, hot, pressed, ...), in document order: where its picture sits,
// its margins, font, pen, brush, frame sides, shadow and animation.

#include "framework/TObject.h"
#include "graphics/GraphicsTypes.h"
#include "skin/TBorderMargins.h"
#include "skin/TSkinAnimation.h"
#include "skin/TSkinBrush.h"
#include "skin/TSkinFont.h"
#include "skin/TSkinFrames.h"
#include "skin/TSkinPen.h"
#include "skin/TSkinShadow.h"

class TSkinItem;
class TSkinItemPart;
class TSkinXmlNode;

class TSkinItemState : public TObject
{
public:
    explicit TSkinItemState(TSkinItemPart *part);
    ~TSkinItemState() override;

    // A new state starts from the previous state's rectangle, first margins and font; the
    // element's TransparentColor and TransparentMode go to the part.
    void Read(const TSkinXmlNode &node, const TSkinItemState *previous);
    // Everything but the owners.
    void Assign(const TSkinItemState &source);

    // The rectangle in the part's picture. On first use a rectangle that starts at a negative
    // position or reaches beyond the picture becomes empty, and unless the part blends by
    // alpha, the rectangle's pixels of a 32-bit picture are made opaque.
    TRect CheckedRect();

    TSkinItem *Item;
    TSkinItemPart *Part;
    TBorderMargins Margins;
    TBorderMargins Margins2;
    TBorderMargins Spaces;
    TSkinFont Font;
    TSkinPen Pen;
    TSkinBrush Brush;
    TSkinFrames Frames;
    TSkinShadow Shadow;
    TSkinAnimation Animation;
    TRect Rect;
    TColor Color = clNone;
    int32_t Type = 0;
    int32_t Alignment = 0;
    bool RectChecked = false;
    bool AlphaPrepared = false;
};
