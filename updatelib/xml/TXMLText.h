/*
 * Declares the text node, whose reading and writing a derived node type can reuse.
 */
#pragma once

#include "xml/TXMLCharacterData.h"

class TXMLText : public TXMLCharacterData, public virtual IXMLText
{
public:
    TXMLText();
    ~TXMLText() override;
    static TXMLNode *NewInstance();

    IXMLNodePtr SplitText(int32_t offset) override;
    void SetNodeValue(const WideString &value) override;

    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    /* Lets a derived class supply its own node type and name while the public constructor stays
       fixed to "#text". */
    TXMLText(TXMLNodeType nodeType, const WideString &nodeName);
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
