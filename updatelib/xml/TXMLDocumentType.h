#pragma once
// A document-type declaration, kept as its raw text.

#include "xml/TXMLText.h"

class TXMLDocumentType : public TXMLText, public virtual IXMLDocumentType
{
public:
    TXMLDocumentType();
    ~TXMLDocumentType() override;
    static TXMLNode *NewInstance();

    // After "<!DOCTYPE".
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    // Not a kind that can be copied.
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
