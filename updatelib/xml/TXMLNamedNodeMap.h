#pragma once

#include "xml/TXMLCustomList.h"

class TXMLNamedNodeMap : public TXMLCustomList, public virtual IXMLNamedNodeMap
{
public:
    TXMLNamedNodeMap();
    ~TXMLNamedNodeMap() override;

    IXMLNodePtr GetNamedItem(const WideString &name) override { return FindNode(name); }
    // Replaces the node of the same name, or appends; gives the node replaced.
    IXMLNodePtr SetNamedItem(const IXMLNodePtr &node) override;
    IXMLNodePtr RemoveNamedItem(const WideString &name) override;
};
