#pragma once
// Image data shared by reference count between pictures: assigning one picture to another shares
// the data instead of copying it. The last Release frees it.

class TSharedImage
{
public:
    TSharedImage() = default;
    TSharedImage(const TSharedImage &) = delete;
    TSharedImage &operator=(const TSharedImage &) = delete;

    void Reference() { ++m_refCount; }
    void Release();
    int RefCount() const { return m_refCount; }

protected:
    virtual ~TSharedImage();

private:
    int m_refCount = 0;
};
