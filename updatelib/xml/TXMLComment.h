/*
 * Declares the comment node: character data that is parsed up to its closing mark and written back
 * between comment marks.
 */
#pragma once

#include "xml/TXMLCharacterData.h"

class TXMLComment : public TXMLCharacterData, public virtual IXMLComment
{
public:
    TXMLComment();
    ~TXMLComment() override;
    static TXMLNode *NewInstance();

    void SetNodeValue(const WideString &value) override;
    // After "<!--".
    void ReadNode(TXMLTextStream &stream) override;
    void WriteNode(TXMLTextStream &stream) override;

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
