#pragma once

#include "xml/TXMLNode.h"

class TXMLElement : public TXMLNode, public virtual IXMLElement
{
public:
    explicit TXMLElement(const WideString &name = WideString());
    ~TXMLElement() override;
    static TXMLNode *NewInstance();

    void SetNodeName(const WideString &name) override { m_nodeName = name; }

    // The name is in the stream's token (its first character) and follows in the stream.
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;

private:
    void ExpectClose(TXMLTextStream &stream);
    void ReadAttribute(TXMLTextStream &stream, char16_t first);
};
