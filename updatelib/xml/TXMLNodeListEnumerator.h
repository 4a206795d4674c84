/*
 * Declares a cursor separate from the list, so several can walk one list independently.
 */
#pragma once
// Walks a node list: MoveNext, then Current.

#include "xml/TXMLInterfacedObject.h"
#include "xml/XMLInterfaces.h"

class TXMLNodeListEnumerator : public TXMLInterfacedObject
{
public:
    explicit TXMLNodeListEnumerator(IXMLCustomList *list);
    ~TXMLNodeListEnumerator() override;

    int32_t QueryInterface(const TXMLGuid &iid, void **object) override;
    bool MoveNext();
    IXMLNodePtr Current();

private:
    TXMLRef<IXMLCustomList> m_list;
    // Starts one before the first item, so the first MoveNext lands on 0.
    int32_t m_index = -1;
};
