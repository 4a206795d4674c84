/*
 * Rebuilds the list from the child elements, whatever their names; a missing number becomes 0, and
 * the Mapto attribute supplies Target.
 */
#include "skin/TSkinMapList.h"

#include "skin/SkinValues.h"
#include "skin/TSkinXmlNode.h"

void TSkinMapList::Read(const TSkinXmlNode &node)
{
    Items.clear();
    for (int i = 0; i < node.ElementCount(); ++i) {
        const TSkinXmlNode entry = node.Element(i);
        TSkinMapItem item;
        item.Id = SkinStrToIntDef(entry.Attr("Id"), 0);
        item.LangId = SkinStrToIntDef(entry.Attr("LangId"), 0);
        item.Target = SkinStrToIntDef(entry.Attr("Mapto"), 0);
        Items.push_back(item);
    }
}
