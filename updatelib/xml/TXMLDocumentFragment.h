/*
 * Declares the document fragment, a plain node that inherits its reading, writing and child
 * handling.
 */
#pragma once

#include "xml/TXMLNode.h"

class TXMLDocumentFragment : public TXMLNode, public virtual IXMLDocumentFragment
{
public:
    TXMLDocumentFragment();
    ~TXMLDocumentFragment() override;
    static TXMLNode *NewInstance();

protected:
    IXMLNodePtr MakeCloneFor(TXMLDocument *document) override;
};
