#pragma once

#include "xml/TXMLText.h"

class TXMLCDATASection : public TXMLText, public virtual IXMLCDATASection
{
public:
    TXMLCDATASection();
    ~TXMLCDATASection() override;
    static TXMLNode *NewInstance();

    // A value holding "]]>" cannot be written back and is refused.
    void SetNodeValue(const WideString &value) override;
    // After "<![CDATA[".
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
