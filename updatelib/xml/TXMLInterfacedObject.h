#pragma once
// The counted root of the document model's objects. A new object starts with no reference:
// hand it to a TXMLRef at once.

#include "xml/TXMLRef.h"

class TXMLInterfacedObject : public virtual IXMLInterface
{
public:
    TXMLInterfacedObject() = default;
    TXMLInterfacedObject(const TXMLInterfacedObject &) = delete;
    TXMLInterfacedObject &operator=(const TXMLInterfacedObject &) = delete;
    virtual ~TXMLInterfacedObject();

    int32_t _AddRef() override { return ++m_refCount; }
    int32_t _Release() override;
    int32_t RefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 0;
};
