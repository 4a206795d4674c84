/*
 * Reads a control's outline; types other than 2 leave Width and Height as they were.
 */
#include "skin/TSkinControlShape.h"

#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TSkinControlShape::Read(const TSkinXmlNode &node)
{
    Type = SkinShapeType(node.Attr("type"));
    if (Type == 2) {
        Width = SkinStrToIntDef(node.Attr("width"), 0);
        Height = SkinStrToIntDef(node.Attr("height"), 0);
    }
}
