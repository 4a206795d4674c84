/*
 * Declares a node list with one built-in cursor, so loops that share a list also share their place
 * in it.
 */
#pragma once

#include "xml/TXMLCustomList.h"

class TXMLNodeList : public TXMLCustomList, public virtual IXMLNodeList
{
public:
    TXMLNodeList();
    ~TXMLNodeList() override;

    int32_t AddNode(const IXMLNodePtr &node, IXMLNodePtr &added) override;
    void Reset() override { m_position = 0; }
    IXMLNodePtr NextNode() override;

private:
    int32_t m_position = 0;
};
