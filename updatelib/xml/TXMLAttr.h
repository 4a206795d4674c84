/*
 * Presents a TXMLNode as an attribute: Name and Value forward to the node's name and value, so no
 * second copy has to be kept in step.
 */
#pragma once

#include "xml/TXMLNode.h"

class TXMLAttr : public TXMLNode, public virtual IXMLAttr
{
public:
    explicit TXMLAttr(const WideString &name = WideString());
    ~TXMLAttr() override;
    static TXMLNode *NewInstance();

    WideString Name() override { return NodeName(); }
    bool Specified() override { return m_specified; }
    WideString Value() override { return GetNodeValue(); }
    void SetValue(const WideString &value) override { SetNodeValue(value); }
    void SetSpecified(bool specified) { m_specified = specified; }

    // The name's first character is in the stream's token.
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;

private:
    // Changed only through SetSpecified; neither ReadNode nor SetValue touches it.
    bool m_specified = false;
};
