#pragma once
// A list of counted node references, shared by node lists and attribute maps.

#include "xml/TXMLInterfacedObject.h"
#include "xml/XMLInterfaces.h"

#include <vector>

class TXMLCustomList : public TXMLInterfacedObject, public virtual IXMLCustomList
{
public:
    TXMLCustomList();
    ~TXMLCustomList() override;

    int32_t QueryInterface(const TXMLGuid &iid, void **object) override;

    int32_t Length() override { return int32_t(m_items.size()); }
    IXMLNodePtr Item(int32_t index) override;
    IXMLNodePtr NodeByName(const WideString &name) override;
    int32_t Add(const IXMLNodePtr &node) override;
    int32_t IndexOf(const IXMLNodePtr &node) override;
    void Insert(int32_t index, const IXMLNodePtr &node) override;
    int32_t Remove(const IXMLNodePtr &node) override;
    void Delete(int32_t index) override;
    void Clear() override;
    IXMLNodePtr FindNode(const WideString &name) override;
    int32_t IndexOfName(const WideString &name) override;
    int32_t RemoveByName(const WideString &name) override;
    TXMLRef<TXMLNodeListEnumerator> GetEnumerator() override;

    int32_t IndexOfNode(const IXMLNode *node) const;
    // The node whose child list this is: a node taken out of the list no longer has it as its
    // parent. Null for other lists, and once the owner is gone.
    void SetOwner(IXMLNode *owner) { m_owner = owner; }

protected:
    void Release(const IXMLNodePtr &node);
    void CheckIndex(int32_t index, bool allowEnd) const;
    std::vector<IXMLNodePtr> m_items;
    IXMLNode *m_owner = nullptr;
};
