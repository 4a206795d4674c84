/*
 * Reads an animated state's frame settings, with the field initialisers' 1 and 10 as fallbacks.
 */
#include "skin/TSkinAnimation.h"

#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TSkinAnimation::Read(const TSkinXmlNode &node)
{
    FrameCount = SkinStrToIntDef(node.Attr("FrameCount"), 1);
    FrameDelay = SkinStrToIntDef(node.Attr("FrameDelay"), 10);
    Horizontal = SkinArrangeHorizontal(node.Attr("Arrange"));
}
