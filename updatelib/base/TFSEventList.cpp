/*
 * Keeps listeners in a vector that allows duplicates, and looks them up by a linear search for the
 * first equal one.
 */
#include "base/TFSEventList.h"

#include "framework/EListError.h"
#include "framework/SysUtils.h"

TFSEventList::TFSEventList() = default;

TFSEventList::~TFSEventList() = default;

TMethod TFSEventList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(StrFormat("List index out of bounds (%d)", index));
    return m_items[size_t(index)];
}

int TFSEventList::Add(const TMethod &listener)
{
    m_items.push_back(listener);
    return Count() - 1;
}

// Takes out one match only, so a listener added twice stays registered once. Later listeners move
// down one index.
int TFSEventList::Remove(const TMethod &listener)
{
    const int index = IndexOf(listener);
    if (index >= 0)
        m_items.erase(m_items.begin() + index);
    return index;
}

int TFSEventList::IndexOf(const TMethod &listener) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == listener)
            return int(i);
    return -1;
}
