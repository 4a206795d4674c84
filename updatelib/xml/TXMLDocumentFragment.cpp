/*
 * Makes fragment nodes, and copies of them through the target document's factory when there is
 * one. Contents are copied by the base class.
 */
#include "xml/TXMLDocumentFragment.h"

#include "xml/TXMLDocument.h"

TXMLDocumentFragment::TXMLDocumentFragment() : TXMLNode(DOCUMENT_FRAGMENT_NODE, u"#document-fragment")
{
}

TXMLDocumentFragment::~TXMLDocumentFragment() = default;

TXMLNode *TXMLDocumentFragment::NewInstance()
{
    return new TXMLDocumentFragment();
}

IXMLNodePtr TXMLDocumentFragment::MakeCloneFor(TXMLDocument *document)
{
    return document ? IXMLNodePtr(document->CreateDocumentFragment()) : IXMLNodePtr(new TXMLDocumentFragment());
}
