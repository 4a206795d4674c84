/*
 * Builds an item from its XML element or as a copy of another item. Parts are owned through raw
 * pointers and freed by ClearParts, while slices and the map list look after themselves in their
 * own containers. Read adds to the parts and slices already held; Assign replaces them.
 */
#include "skin/TSkinItem.h"

#include "skin/SkinValues.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItemPart.h"
#include "skin/TSkinItemSlice.h"
#include "skin/TSkinXmlNode.h"

TSkinItem::TSkinItem(TFSSkinEngine *engine, TSkinFile *file) : Engine(engine), File(file), Picture(engine, this) {}

TSkinItem::~TSkinItem()
{
    ClearParts();
}

void TSkinItem::ClearParts()
{
    for (TSkinItemPart *part : m_parts)
        delete part;
    m_parts.clear();
}

TSkinItemPart *TSkinItem::AddPart()
{
    // The part takes its first id from the count before it.
    TSkinItemPart *part = new TSkinItemPart(this);
    // Listed before its caller reads it, so if that read throws, the item's destructor still frees
    // the part.
    m_parts.push_back(part);
    return part;
}

void TSkinItem::Assign(const TSkinItem &source)
{
    // Name, Engine and File are not copied: this item keeps its identity and its place in lists
    // sorted by name.
    InheritFrom = source.InheritFrom;
    FirstPartId = source.FirstPartId;
    Picture.Assign(source.Picture);
    // Each item frees its own map list.
    MapList.reset(source.MapList ? new TSkinMapList(*source.MapList) : nullptr);
    ClearParts();
    for (const TSkinItemPart *part : source.m_parts)
        AddPart()->Assign(*part);
    Slices.Clear();
    for (int i = 0; i < source.Slices.Count(); ++i)
        Slices.Add(new TSkinItemSlice(this))->Assign(source.Slices.Items(i));
}

void TSkinItem::Read(const TSkinXmlNode &node)
{
    InheritFrom = node.Attr("InheritFrom");
    FirstPartId = uint32_t(SkinStrToIntDef(node.Attr("PartIdStart"), 0));
    uint32_t runningId = FirstPartId;
    const AnsiString folder = File ? File->Folder : AnsiString();
    for (int i = 0; i < node.ElementCount(); ++i) {
        const TSkinXmlNode child = node.Element(i);
        const AnsiString name = child.Name();
        if (SkinSameText(name, "Part")) {
            TSkinItemPart *part = AddPart();
            part->Read(child, runningId);
            // Numbering goes on from the id the part ended up with: after a part with Id 20 the
            // next one is offered 21, whatever PartIdStart was.
            runningId = part->Id + 1;
        } else if (SkinSameText(name, "Slice")) {
            Slices.Add(new TSkinItemSlice(this))->Read(child);
        } else if (SkinSameText(name, "Graphic")) {
            Picture.Read(child, folder);
        } else if (SkinSameText(name, "MapList")) {
            // A later MapList element replaces an earlier one, whereas parts and slices add up.
            MapList.reset(new TSkinMapList);
            MapList->Read(child);
        }
    }
}
