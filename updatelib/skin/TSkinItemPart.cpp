/*
 * Builds one part of a skin item from its XML element, copies it and finds the picture it is drawn
 * from. Read takes the attributes first, then walks the child elements in document order, creating
 * an owned state for each State child and handing it the state before. States pass their
 * transparency attributes to the part through ReadTransparency, and the part's own are applied
 * after them. A state's CheckedRect calls PictureRef to learn which picture its rectangle refers
 * to.
 */
#include "skin/TSkinItemPart.h"

#include "skin/SkinValues.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItem.h"
#include "skin/TSkinItemState.h"
#include "skin/TSkinXmlNode.h"

TSkinItemPart::TSkinItemPart(TSkinItem *item)
    : Item(item), Id(item ? uint32_t(item->PartCount()) : 0), Picture(item ? item->Engine : nullptr, this)
{
}

TSkinItemPart::~TSkinItemPart()
{
    for (TSkinItemState *state : m_states)
        delete state;
}

TSkinItemState *TSkinItemPart::AddState()
{
    m_states.push_back(new TSkinItemState(this));
    return m_states.back();
}

void TSkinItemPart::Assign(const TSkinItemPart &source)
{
    for (TSkinItemState *state : m_states)
        delete state;
    m_states.clear();
    // AddState makes each copy belong to this part, so only the contents come from the source.
    for (const TSkinItemState *state : source.m_states)
        AddState()->Assign(*state);
    Margins = source.Margins;
    Position = source.Position;
    Font = source.Font;
    Id = source.Id;
    Name = source.Name;
    Enabled = source.Enabled;
    Visible = source.Visible;
    FillMode = source.FillMode;
    TransparentMode = source.TransparentMode;
    TransparentColor = source.TransparentColor;
    LangId = source.LangId;
    Picture.Assign(source.Picture);
    Shape = source.Shape;
    Padding = source.Padding;
    KeepingSize = source.KeepingSize;
}

void TSkinItemPart::ReadTransparency(const TSkinXmlNode &node)
{
    // A colour by itself turns on mode 1, so the mode attribute is handled second and can override
    // that. A missing attribute leaves the earlier value alone, which is how a state's setting
    // survives when the part has none.
    const AnsiString color = node.Attr("TransparentColor");
    if (!color.empty()) {
        TransparentColor = SkinStrToColorDef(color, TransparentColor);
        TransparentMode = 1;
    }
    const AnsiString mode = node.Attr("TransparentMode");
    if (!mode.empty())
        TransparentMode = SkinTransparentMode(mode);
}

void TSkinItemPart::Read(const TSkinXmlNode &node, uint32_t runningId)
{
    Id = uint32_t(SkinStrToIntDef(node.Attr("id"), int32_t(runningId)));
    Name = node.Attr("Name");
    Visible = SkinStrToBoolDef(node.Attr("Visible"), true);
    Enabled = SkinStrToBoolDef(node.Attr("Enabled"), true);
    LangId = uint32_t(SkinStrToIntDef(node.Attr("LangID"), 0));
    KeepingSize = SkinKeepingSize(node.Attr("KeepingSize"));
    const AnsiString fill = node.Attr("FillMode");
    FillMode = SkinFillMode(fill.empty() ? node.Attr("Stretch") : fill);
    // A Position child met later replaces all these fields, because its Read resets whatever
    // attribute it lacks.
    Position.Read(node);

    const TSkinXmlNode font = node.FindElement("Font");
    if (!font.IsNull())
        Font.Read(font);
    const AnsiString folder = Item && Item->File ? Item->File->Folder : AnsiString();
    for (int i = 0; i < node.ElementCount(); ++i) {
        const TSkinXmlNode child = node.Element(i);
        const AnsiString name = child.Name();
        if (SkinSameText(name, "State")) {
            // Taken before AddState, because afterwards back() would be the new state itself. The
            // pointer survives growth of the vector, since it points to the state and not into the
            // vector.
            const TSkinItemState *previous = m_states.empty() ? nullptr : m_states.back();
            AddState()->Read(child, previous);
        } else if (SkinSameText(name, "Position")) {
            Position.Read(child);
        } else if (SkinSameText(name, "Margins")) {
            Margins.Read(child);
        } else if (SkinSameText(name, "Padding")) {
            Padding.Read(child);
        } else if (SkinSameText(name, "Graphic")) {
            Picture.Read(child, folder);
        } else if (SkinSameText(name, "Shape")) {
            Shape.Read(child);
        }
    }
    // Read last, so that the part's own values win over those its states gave.
    ReadTransparency(node);
}

TSkinImageRef *TSkinItemPart::PictureRef()
{
    // The result points to a member of the part, the item or the file, so the caller must not free
    // it.
    if (Picture.IsSet())
        return &Picture;
    if (Item && Item->Picture.IsSet())
        return &Item->Picture;
    if (Item && Item->File && Item->File->DefaultPicture.IsSet())
        return &Item->File->DefaultPicture;
    return nullptr;
}
