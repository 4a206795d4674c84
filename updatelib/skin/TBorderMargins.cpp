/*
 * Fills the four margins from a skin element, scaling them to the screen when asked. Missing or
 * unreadable margins become 0.
 */
#include "skin/TBorderMargins.h"

#include "graphics/BitmapUtils.h"
#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TBorderMargins::Read(const TSkinXmlNode &node)
{
    // Falls back to DefaultScale rather than the current Scale, so an earlier element's setting
    // does not carry over when Read is called again.
    Scale = SkinStrToBoolDef(node.Attr("Scale"), DefaultScale);
    Left = SkinStrToIntDef(node.Attr("Left"), 0);
    Top = SkinStrToIntDef(node.Attr("Top"), 0);
    Right = SkinStrToIntDef(node.Attr("Right"), 0);
    Bottom = SkinStrToIntDef(node.Attr("Bottom"), 0);
    if (Scale)
        for (int32_t *value : {&Left, &Top, &Right, &Bottom})
            *value = ScaleToScreen(*value);
}
