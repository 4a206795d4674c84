#pragma once
// The reference counting every node, list and parse error of the XML document model shares:
// an interface root with the three counting operations, and the counted reference that holds
// one. An object lives as long as a TXMLRef to it exists.

#include <cstdint>
#include <cstring>
#include <utility>

struct TXMLGuid
{
    uint32_t d1;
    uint16_t d2;
    uint16_t d3;
    uint8_t d4[8];
    bool operator==(const TXMLGuid &other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

constexpr int32_t XML_S_OK = 0;
constexpr int32_t XML_E_NOINTERFACE = int32_t(0x80004002u);

class IXMLInterface
{
public:
    // Stores the object's reference to the asked interface in *object (counted) or null.
    virtual int32_t QueryInterface(const TXMLGuid &iid, void **object) = 0;
    virtual int32_t _AddRef() = 0;
    virtual int32_t _Release() = 0;

protected:
    ~IXMLInterface() = default;
};

template <class T>
class TXMLRef
{
public:
    TXMLRef() = default;
    TXMLRef(std::nullptr_t) {}
    TXMLRef(T *object) : m_p(object) { AddRef(); }
    TXMLRef(const TXMLRef &other) : m_p(other.m_p) { AddRef(); }
    TXMLRef(TXMLRef &&other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U, class = decltype(static_cast<T *>(std::declval<U *>()))>
    TXMLRef(const TXMLRef<U> &other) : m_p(other.get()) { AddRef(); }
    ~TXMLRef() { Release(); }

    TXMLRef &operator=(TXMLRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Takes over a reference already counted for this holder (from QueryInterface).
    static TXMLRef Adopt(T *object)
    {
        TXMLRef ref;
        ref.m_p = object;
        return ref;
    }

private:
    void AddRef()
    {
        if (m_p)
            m_p->_AddRef();
    }
    void Release()
    {
        if (m_p) {
            T *p = m_p;
            m_p = nullptr;
            p->_Release();
        }
    }
    T *m_p = nullptr;
};

template <class T, class U>
bool operator==(const TXMLRef<T> &a, const TXMLRef<U> &b) { return a.get() == b.get(); }
template <class T, class U>
bool operator!=(const TXMLRef<T> &a, const TXMLRef<U> &b) { return a.get() != b.get(); }

// The object's interface T, or null when it has none (T declares its IID).
template <class T, class U>
TXMLRef<T> XMLSupports(U *object)
{
    void *result = nullptr;
    if (object && object->QueryInterface(T::IID, &result) == XML_S_OK && result)
        return TXMLRef<T>::Adopt(static_cast<T *>(result));
    return nullptr;
}
template <class T, class U>
TXMLRef<T> XMLSupports(const TXMLRef<U> &object)
{
    return XMLSupports<T>(object.get());
}
