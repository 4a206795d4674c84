/*
 * Reads a part's placement from attributes and, unless Scale is off, converts the coordinates to
 * screen scale once at load time.
 */
#include "skin/TSkinItemPos.h"

#include "graphics/BitmapUtils.h"
#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TSkinItemPos::Read(const TSkinXmlNode &node)
{
    const AnsiString relPos = node.Attr("RelPos");
    // A missing RelPos gives 9, but text that is no number, such as "abc", gives -1.
    RelPos = relPos.empty() ? 9 : SkinStrToIntDef(relPos, -1);
    Scale = SkinStrToBoolDef(node.Attr("Scale"), true);
    X = SkinStrToIntDef(node.Attr("X"), 0);
    Y = SkinStrToIntDef(node.Attr("Y"), 0);
    X2 = SkinStrToIntDef(node.Attr("X2"), 0);
    Y2 = SkinStrToIntDef(node.Attr("Y2"), 0);
    Width = SkinStrToIntDef(node.Attr("Width"), 0);
    Height = SkinStrToIntDef(node.Attr("Height"), 0);
    if (Scale)
        for (int32_t *value : {&X, &Y, &X2, &Y2, &Width, &Height})
            *value = ScaleToScreen(*value);
}
