#pragma once

#include "xml/TXMLNode.h"

class TXMLProcessingInstruction : public TXMLNode, public virtual IXMLProcessingInstruction
{
public:
    TXMLProcessingInstruction(const WideString &target = WideString(), const WideString &data = WideString());
    ~TXMLProcessingInstruction() override;
    static TXMLNode *NewInstance();

    WideString Target() override { return NodeName(); }
    WideString Data() override { return GetNodeValue(); }
    void SetData(const WideString &data) override { SetNodeValue(data); }

    // After "<?". An XML declaration naming an encoding switches the stream to it.
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

    // The value of one pseudo-attribute (name="value") of the data, empty when absent.
    static WideString PseudoAttribute(const WideString &data, const WideString &name);

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
