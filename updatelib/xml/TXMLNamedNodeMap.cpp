/*
 * Adds lookup and replacement by name to the list, so that SetNamedItem keeps one node per name,
 * ignoring case.
 */
#include "xml/TXMLNamedNodeMap.h"

TXMLNamedNodeMap::TXMLNamedNodeMap() = default;
TXMLNamedNodeMap::~TXMLNamedNodeMap() = default;

IXMLNodePtr TXMLNamedNodeMap::SetNamedItem(const IXMLNodePtr &node)
{
    const int32_t index = IndexOfName(node->NodeName());
    if (index < 0) {
        Add(node);
        return nullptr;
    }
    IXMLNodePtr old = m_items[size_t(index)];
    // Replacing in place keeps the order of the other nodes.
    m_items[size_t(index)] = node;
    return old;
}

IXMLNodePtr TXMLNamedNodeMap::RemoveNamedItem(const WideString &name)
{
    const int32_t index = IndexOfName(name);
    if (index < 0)
        return nullptr;
    // Holds the node for the caller while Delete drops the list's reference.
    IXMLNodePtr old = m_items[size_t(index)];
    Delete(index);
    return old;
}
