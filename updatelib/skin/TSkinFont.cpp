/*
 * Reads a font element, turning the style words into bits.
 */
#include "skin/TSkinFont.h"

#include "skin/TSkinXmlNode.h"

void TSkinFont::Read(const TSkinXmlNode &node)
{
    Name = node.Attr("Name");
    Size = SkinStrToIntDef(node.Attr("Size"), 0);
    Color = SkinStrToColorDef(node.Attr("Color"), clNone);
    Charset = SkinStrToCharsetDef(node.Attr("Charset"), 1);
    const AnsiString style = node.Attr("Style");
    Style = 0;
    // Tells a missing Style from one that names none of the four words: both leave Style at 0.
    // "bold italic" gives 1 | 2 = 3.
    StyleSet = !style.empty();
    if (SkinContainsText(style, "bold"))
        Style |= fsBold;
    if (SkinContainsText(style, "italic"))
        Style |= fsItalic;
    if (SkinContainsText(style, "underline"))
        Style |= fsUnderline;
    if (SkinContainsText(style, "strikeout"))
        Style |= fsStrikeOut;
    IsRead = true;
}
