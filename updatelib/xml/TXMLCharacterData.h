/*
 * Gives nodes that hold text a common data interface. Data, SetData and Length work through the
 * node value accessors, so an override of SetNodeValue, such as the check in TXMLCDATASection,
 * also applies to SetData.
 */
#pragma once

#include "xml/TXMLNode.h"

class TXMLCharacterData : public TXMLNode, public virtual IXMLCharacterData
{
public:
    TXMLCharacterData(TXMLNodeType nodeType, const WideString &nodeName);
    ~TXMLCharacterData() override;

    WideString Data() override { return GetNodeValue(); }
    void SetData(const WideString &data) override { SetNodeValue(data); }
    // Counts 16-bit units, so a surrogate pair counts as 2.
    int32_t Length() override { return int32_t(GetNodeValue().size()); }
    void AppendData(const WideString &data) override;
    void DeleteData(int32_t offset, int32_t count) override;
    void InsertData(int32_t offset, const WideString &data) override;
    void ReplaceData(int32_t offset, int32_t count, const WideString &data) override;
    WideString SubstringData(int32_t offset, int32_t count) override;

    // CR LF and lone CR become LF, as text read from a file has them.
    static WideString NormalizeLineBreaks(const WideString &value);
};
