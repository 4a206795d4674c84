/*
 * Steps an index through a list it holds by counted reference; Current relies on MoveNext having
 * returned true first.
 */
#include "xml/TXMLNodeListEnumerator.h"

TXMLNodeListEnumerator::TXMLNodeListEnumerator(IXMLCustomList *list) : m_list(list)
{
}

TXMLNodeListEnumerator::~TXMLNodeListEnumerator() = default;

int32_t TXMLNodeListEnumerator::QueryInterface(const TXMLGuid &, void **object)
{
    *object = nullptr;
    return XML_E_NOINTERFACE;
}

bool TXMLNodeListEnumerator::MoveNext()
{
    // The length is read again on each call, and at the end the index stays on the last item.
    if (m_index + 1 >= m_list->Length())
        return false;
    ++m_index;
    return true;
}

IXMLNodePtr TXMLNodeListEnumerator::Current()
{
    return m_list->Item(m_index);
}
