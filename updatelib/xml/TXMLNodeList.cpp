/*
 * Keeps a forward cursor over the inherited item array: NextNode hands out the item at m_position
 * and then advances it.
 */
#include "xml/TXMLNodeList.h"

TXMLNodeList::TXMLNodeList() = default;
TXMLNodeList::~TXMLNodeList() = default;

int32_t TXMLNodeList::AddNode(const IXMLNodePtr &node, IXMLNodePtr &added)
{
    // The same node goes back through the out parameter, while the result is whatever the
    // inherited Add returns.
    added = node;
    return Add(node);
}

IXMLNodePtr TXMLNodeList::NextNode()
{
    // At the end the cursor stays put, so further calls keep returning null until Reset.
    if (m_position < 0 || m_position >= Length())
        return nullptr;
    return m_items[size_t(m_position++)];
}
