/*
 * Reads a state's pen, with no colour and width 1 as defaults.
 */
#include "skin/TSkinPen.h"

#include "skin/TSkinXmlNode.h"

void TSkinPen::Read(const TSkinXmlNode &node)
{
    Color = SkinStrToColorDef(node.Attr("Color"), clNone);
    Style = SkinPenStyle(node.Attr("Style"));
    Width = SkinStrToIntDef(node.Attr("Width"), 1);
}
