/*
 * Reads the drawn sides; the fallback is false although a fresh object holds true, so Read turns
 * unnamed sides off.
 */
#include "skin/TSkinFrames.h"

#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TSkinFrames::Read(const TSkinXmlNode &node)
{
    Left = SkinStrToBoolDef(node.Attr("left"), false);
    Top = SkinStrToBoolDef(node.Attr("top"), false);
    Right = SkinStrToBoolDef(node.Attr("right"), false);
    Bottom = SkinStrToBoolDef(node.Attr("bottom"), false);
}
