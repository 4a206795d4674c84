#pragma once
// A part of a skin item (the face of a button, its arrow, ...): its states, placement, margins,
// font, picture and transparency.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "graphics/GraphicsTypes.h"
#include "skin/TBorderMargins.h"
#include "skin/TSkinControlShape.h"
#include "skin/TSkinFont.h"
#include "skin/TSkinImageRef.h"
#include "skin/TSkinItemPos.h"

#include <cstddef>
#include <vector>

class TSkinItem;
class TSkinItemState;
class TSkinXmlNode;

class TSkinItemPart : public TObject
{
public:
    // The id starts as the number of parts the item already has.
    explicit TSkinItemPart(TSkinItem *item);
    ~TSkinItemPart() override;

    // id defaults to runningId.
    void Read(const TSkinXmlNode &node, uint32_t runningId);
    // Everything but the owner; the states are copied into new states.
    void Assign(const TSkinItemPart &source);

    int StateCount() const { return int(m_states.size()); }
    TSkinItemState *State(int index) const { return m_states[size_t(index)]; }
    TSkinItemState *AddState();
    // The part's picture, else the item's, else the file's default picture.
    TSkinImageRef *PictureRef();

    TSkinItem *Item;
    TBorderMargins Margins{true};
    TSkinItemPos Position;
    TSkinFont Font;
    uint32_t Id;
    AnsiString Name;
    bool Enabled = true;
    bool Visible = true;
    uint8_t FillMode = 0;
    uint8_t TransparentMode = 0;
    TColor TransparentColor = 0xFF00FF;
    uint32_t LangId = 0;
    TSkinImageRef Picture;
    TSkinControlShape Shape;
    TBorderMargins Padding{true};
    int32_t KeepingSize = 1;

private:
    void ReadTransparency(const TSkinXmlNode &node);
    friend class TSkinItemState;

    std::vector<TSkinItemState *> m_states;
};
