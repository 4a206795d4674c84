/*
 * Keeps an ordered list of counted node references that can be reached by position, identity or
 * name. Removal runs through Delete or Clear, which take the node out first and then let Release
 * cut its link to the owner. Adding sets no parent; that is left to the caller.
 */
#include "xml/TXMLCustomList.h"

#include "xml/EXMLException.h"
#include "xml/TXMLNodeListEnumerator.h"
#include "xml/XMLMessages.h"

TXMLCustomList::TXMLCustomList() = default;
TXMLCustomList::~TXMLCustomList() = default;

int32_t TXMLCustomList::QueryInterface(const TXMLGuid &iid, void **object)
{
    *object = nullptr;
    // The reference is added on behalf of the caller, who has to release it.
    auto offer = [&](auto *intf) {
        if (!intf)
            return XML_E_NOINTERFACE;
        intf->_AddRef();
        *object = intf;
        return XML_S_OK;
    };
    if (iid == IXMLCustomList::IID)
        return offer(static_cast<IXMLCustomList *>(this));
    // The list itself is neither of the next two kinds; the cast finds the interface when a
    // derived class adds it, and a null result means not supported.
    if (iid == IXMLNodeList::IID)
        return offer(dynamic_cast<IXMLNodeList *>(this));
    if (iid == IXMLNamedNodeMap::IID)
        return offer(dynamic_cast<IXMLNamedNodeMap *>(this));
    return XML_E_NOINTERFACE;
}

void TXMLCustomList::CheckIndex(int32_t index, bool allowEnd) const
{
    // With three items, Item and Delete accept 0 to 2, while Insert also accepts 3, which appends.
    const int32_t limit = int32_t(m_items.size()) + (allowEnd ? 1 : 0);
    if (index < 0 || index >= limit)
        throw EXMLException(INDEX_SIZE_ERR, xpcMessage, {WideLiteral(XMLDomMessages[INDEX_SIZE_ERR - 1])});
}

IXMLNodePtr TXMLCustomList::Item(int32_t index)
{
    CheckIndex(index, false);
    return m_items[size_t(index)];
}

IXMLNodePtr TXMLCustomList::NodeByName(const WideString &name)
{
    IXMLNodePtr node = FindNode(name);
    if (!node)
        throw EXMLException(StrFormat("Node \"%s\" not found", WideToAnsi(name).c_str()));
    return node;
}

int32_t TXMLCustomList::Add(const IXMLNodePtr &node)
{
    m_items.push_back(node);
    return int32_t(m_items.size()) - 1;
}

int32_t TXMLCustomList::IndexOfNode(const IXMLNode *node) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == node)
            return int32_t(i);
    return -1;
}

int32_t TXMLCustomList::IndexOf(const IXMLNodePtr &node)
{
    return IndexOfNode(node.get());
}

void TXMLCustomList::Insert(int32_t index, const IXMLNodePtr &node)
{
    CheckIndex(index, true);
    m_items.insert(m_items.begin() + index, node);
}

int32_t TXMLCustomList::Remove(const IXMLNodePtr &node)
{
    const int32_t index = IndexOf(node);
    if (index >= 0)
        Delete(index);
    return index;
}

void TXMLCustomList::Release(const IXMLNodePtr &node)
{
    // A node that already has another parent keeps it; the link is cut just when it still points
    // to this list's owner.
    if (!m_owner || !node)
        return;
    if (IXMLNodeInternal *internal = dynamic_cast<IXMLNodeInternal *>(node.get()))
        if (node->ParentNode().get() == m_owner)
            internal->ClearParent();
}

void TXMLCustomList::Delete(int32_t index)
{
    CheckIndex(index, false);
    // Keep the node alive until it is out of the list.
    IXMLNodePtr keep = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    Release(keep);
}

void TXMLCustomList::Clear()
{
    // Swapping first leaves the list empty before any parent link is cut or any node dies.
    std::vector<IXMLNodePtr> items;
    items.swap(m_items);
    for (const IXMLNodePtr &node : items)
        Release(node);
}

IXMLNodePtr TXMLCustomList::FindNode(const WideString &name)
{
    const int32_t index = IndexOfName(name);
    return index >= 0 ? m_items[size_t(index)] : IXMLNodePtr();
}

// Gives the first match, ignoring case, so with entries "A" and "a" the second cannot be reached
// by name.
int32_t TXMLCustomList::IndexOfName(const WideString &name)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (SameTextIgnoringCase(m_items[i]->NodeName(), name))
            return int32_t(i);
    return -1;
}

int32_t TXMLCustomList::RemoveByName(const WideString &name)
{
    const int32_t index = IndexOfName(name);
    if (index >= 0)
        Delete(index);
    return index;
}

TXMLRef<TXMLNodeListEnumerator> TXMLCustomList::GetEnumerator()
{
    return TXMLRef<TXMLNodeListEnumerator>(new TXMLNodeListEnumerator(this));
}
