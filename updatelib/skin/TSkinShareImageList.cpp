/*
 * Keeps owned images sorted by name so that lookups can use a binary search. Find, Add and Delete
 * all go through Position, so an image's Name must not change while it is in the list.
 */
#include "skin/TSkinShareImageList.h"

#include "skin/SkinItemNames.h"
#include "skin/TSkinImage.h"

TSkinShareImageList::TSkinShareImageList() = default;

TSkinShareImageList::~TSkinShareImageList()
{
    Clear();
}

int TSkinShareImageList::Position(const AnsiString &name, bool &found) const
{
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (SkinCompareNames(m_images[size_t(middle)]->Name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // When the name is missing, low is the index that keeps the order: among "a" and "c", "b"
    // gives 1, where Add then inserts.
    found = low < Count() && SkinCompareNames(m_images[size_t(low)]->Name, name) == 0;
    return low;
}

TSkinImage *TSkinShareImageList::Find(const AnsiString &name) const
{
    bool found;
    const int index = Position(name, found);
    return found ? m_images[size_t(index)] : nullptr;
}

TSkinImage *TSkinShareImageList::Add(TSkinImage *image)
{
    bool found;
    const int index = Position(image->Name, found);
    if (found) {
        delete image;
        return m_images[size_t(index)];
    }
    m_images.insert(m_images.begin() + index, image);
    return image;
}

void TSkinShareImageList::Delete(const AnsiString &name)
{
    bool found;
    const int index = Position(name, found);
    if (found) {
        TSkinImage *image = m_images[size_t(index)];
        m_images.erase(m_images.begin() + index);
        delete image;
    }
}

void TSkinShareImageList::Clear()
{
    std::vector<TSkinImage *> images;
    // The list is already empty while the images are being destroyed.
    images.swap(m_images);
    for (TSkinImage *image : images)
        delete image;
}

void TSkinShareImageList::MoveTo(TSkinShareImageList &other)
{
    other.Clear();
    // Since the other list was just cleared, the swap leaves this one empty.
    other.m_images.swap(m_images);
}
