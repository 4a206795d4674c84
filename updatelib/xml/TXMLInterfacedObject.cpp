/*
 * Destroys a counted object when its last reference is released.
 */
#include "xml/TXMLInterfacedObject.h"

TXMLInterfacedObject::~TXMLInterfacedObject() = default;

int32_t TXMLInterfacedObject::_Release()
{
    // The count is copied because the member is gone after delete.
    const int32_t count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}
