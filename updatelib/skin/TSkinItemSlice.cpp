#include "skin/TSkinItemSlice.h"

#include "base/FSClasses.h"
#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

TSkinItemSlice::TSkinItemSlice(TSkinItem *item) : Item(item) {}

TSkinItemSlice::~TSkinItemSlice() = default;

void TSkinItemSlice::Assign(const TSkinItemSlice &source)
{
    Id = source.Id;
    Rect = source.Rect;
    Margins = source.Margins;
    TransparentColor = source.TransparentColor;
    m_alphaPrepared = false;
}

bool TSkinItemSlice::Equals(const TSkinItemSlice &other) const
{
    return Id == other.Id && Item == other.Item && Rect == other.Rect;
}

void TSkinItemSlice::Read(const TSkinXmlNode &node)
{
    Id = node.Attr("Id");
    Rect.Left = SkinStrToIntDef(node.Attr("Left"), 0);
    Rect.Top = SkinStrToIntDef(node.Attr("Top"), 0);
    Rect.Right = Rect.Left + SkinStrToIntDef(node.Attr("Width"), 0);
    Rect.Bottom = Rect.Top + SkinStrToIntDef(node.Attr("Height"), 0);
    TransparentColor = SkinStrToColorDef(node.Attr("TransparentColor"), TransparentColor);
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
        switch (field) {
        case 0: Rect.Left = value; break;
        case 1: Rect.Top = value; break;
        case 2: Rect.Right = Rect.Left + value; break;
        case 3: Rect.Bottom = Rect.Top + value; break;
        }
    }
}
