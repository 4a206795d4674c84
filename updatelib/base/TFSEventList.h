#pragma once
// Listeners as method pointers, in the order they were added.

#include "framework/TMethod.h"
#include "framework/TObject.h"

#include <vector>

class TFSEventList : public TObject
{
public:
    TFSEventList();
    ~TFSEventList() override;

    int Count() const { return int(m_items.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TMethod Items(int index) const;

    int Add(const TMethod &listener);
    // Removes the first listener equal to the given one; returns its index or -1.
    int Remove(const TMethod &listener);
    int IndexOf(const TMethod &listener) const;

private:
    std::vector<TMethod> m_items;
};
