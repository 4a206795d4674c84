/*
 * Owns the slices added to it: Add takes over the pointer, and Clear or the destructor frees it.
 */
#include "skin/TSkinSliceList.h"

#include "skin/TSkinItemSlice.h"

TSkinSliceList::TSkinSliceList() = default;

TSkinSliceList::~TSkinSliceList()
{
    Clear();
}

TSkinItemSlice *TSkinSliceList::Add(TSkinItemSlice *slice)
{
    m_slices.push_back(slice);
    return slice;
}

void TSkinSliceList::Clear()
{
    for (TSkinItemSlice *slice : m_slices)
        delete slice;
    m_slices.clear();
}
