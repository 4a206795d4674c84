/*
 * Loads one skin file through the engine's reader and turns its elements into items, which reach
 * the engine's list through Items.
 */
#include "skin/TSkinFile.h"

#include "skin/SkinValues.h"
#include "skin/TFSSkinEngine.h"
#include "skin/TFSFileSkinReader.h"
#include "skin/TSkinItem.h"
#include "skin/TSkinXmlNode.h"

TSkinFile::TSkinFile(TFSSkinEngine *engine) : Engine(engine), Items(false, this), DefaultPicture(engine, this) {}

TSkinFile::~TSkinFile()
{
    Items.Clear();
}

bool TSkinFile::Load(const AnsiString &name)
{
    AnsiString opened;
    const TSkinXmlNode root = Engine->Reader->OpenSkinXml(name, &opened);
    if (root.IsNull())
        return false;
    // Removes this file's earlier items from the engine too; otherwise a reload would find its own
    // names taken and skip them.
    Items.Clear();
    FileName = name;
    const size_t separator = opened.find_last_of("\\/");
    // "skins/blue/main.xml" gives "skins/blue"; a path without a separator gives an empty folder.
    Folder = separator == AnsiString::npos ? AnsiString() : opened.substr(0, separator);

    bool anyItem = false;
    for (int i = 0; i < root.ElementCount(); ++i) {
        const TSkinXmlNode child = root.Element(i);
        if (SkinSameText(child.Name(), "Item")) {
            // Set before the name check, so a file whose items are all skipped still returns true.
            anyItem = true;
            AnsiString itemName = child.Attr("name");
            if (itemName.empty())
                itemName = name;
            // The first definition of a name wins.
            if (Engine->Items.Find(itemName))
                continue;
            auto *item = new TSkinItem(Engine, this);
            // The name must be set before Items.Add, which sorts by it in the engine's list.
            item->Name = itemName;
            try {
                item->Read(child);
            } catch (...) {
                delete item;
                throw;
            }
            Items.Add(item);
        } else if (SkinSameText(child.Name(), "Graphic")) {
            DefaultPicture.Read(child, Folder);
        }
    }
    return anyItem;
}
