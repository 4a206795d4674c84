/*
 * Reads a state's fill colour and style, with clNone as fallback colour.
 */
#include "skin/TSkinBrush.h"

#include "skin/TSkinXmlNode.h"

void TSkinBrush::Read(const TSkinXmlNode &node)
{
    Color = SkinStrToColorDef(node.Attr("Color"), clNone);
    Style = SkinBrushStyle(node.Attr("Style"));
}
