#pragma once
// The slices of an item, in document order; the list frees them.

#include "framework/TObject.h"

#include <cstddef>
#include <vector>

class TSkinItemSlice;

class TSkinSliceList : public TObject
{
public:
    TSkinSliceList();
    ~TSkinSliceList() override;

    int Count() const { return int(m_slices.size()); }
    TSkinItemSlice *Items(int index) const { return m_slices[size_t(index)]; }
    TSkinItemSlice *Add(TSkinItemSlice *slice);
    void Clear();

private:
    std::vector<TSkinItemSlice *> m_slices;
};
