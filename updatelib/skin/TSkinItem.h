#pragma once
// The look of one kind of control: its parts with their states, its slices, its picture and
// an optional map list. Consumers resolve InheritFrom and the map list; the item only keeps them.

#include "framework/SysUtils.h"
#include "framework/TObject.h"
#include "skin/TSkinImageRef.h"
#include "skin/TSkinMapList.h"
#include "skin/TSkinSliceList.h"

#include <cstdint>
#include <memory>
#include <cstddef>
#include <vector>

class TFSSkinEngine;
class TSkinFile;
class TSkinItemPart;
class TSkinXmlNode;

class TSkinItem : public TObject
{
public:
    TSkinItem(TFSSkinEngine *engine, TSkinFile *file);
    ~TSkinItem() override;

    // Attributes InheritFrom and PartIdStart; children Part, Slice, Graphic and MapList.
    void Read(const TSkinXmlNode &node);
    // The inherit-from name, first part id, picture reference, map list, and copies of the
    // parts and slices.
    void Assign(const TSkinItem &source);

    int PartCount() const { return int(m_parts.size()); }
    TSkinItemPart *Part(int index) const { return m_parts[size_t(index)]; }
    TSkinItemPart *AddPart();

    TFSSkinEngine *Engine;
    TSkinFile *File;
    AnsiString Name;
    TSkinSliceList Slices;
    std::unique_ptr<TSkinMapList> MapList;
    uint32_t FirstPartId = 0;
    AnsiString InheritFrom;
    TSkinImageRef Picture;

private:
    void ClearParts();

    std::vector<TSkinItemPart *> m_parts;
};
