/*
 * Reads a state's shadow; missing offsets become 0, and with X and Y both 0 the shadow does not
 * count.
 */
#include "skin/TSkinShadow.h"

#include "skin/TSkinXmlNode.h"

void TSkinShadow::Read(const TSkinXmlNode &node)
{
    Style = SkinShadowStyle(node.Attr("style"));
    X = SkinStrToIntDef(node.Attr("X"), 0);
    Y = SkinStrToIntDef(node.Attr("Y"), 0);
    X2 = SkinStrToIntDef(node.Attr("X2"), 0);
    Y2 = SkinStrToIntDef(node.Attr("Y2"), 0);
    Color = SkinStrToColorDef(node.Attr("Color"), clNone);
    Color2 = SkinStrToColorDef(node.Attr("Color2"), clNone);
}
