/*
 * Keeps items either sorted by name or in the order they were added. A list with a file owns its
 * items and passes each addition and removal on to the engine; a list without one only holds
 * pointers. The sorted form relies on names staying unchanged while their items are listed.
 */
#include "skin/TSkinItemList.h"

#include "skin/SkinItemNames.h"
#include "skin/TFSSkinEngine.h"
#include "skin/TSkinFile.h"
#include "skin/TSkinItem.h"

#include <algorithm>

TSkinItemList::TSkinItemList(bool sorted, TSkinFile *file) : m_sorted(sorted), m_file(file) {}

TSkinItemList::~TSkinItemList()
{
    Clear();
}

// Binary search for the first item whose name is not less than the given one, or Count() if there
// is none. For b in a, b, b, c the range shrinks from 0-4 to 0-2, 0-1 and 1-1, giving 1.
int TSkinItemList::SortedPosition(const AnsiString &name) const
{
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (SkinCompareNames(m_items[size_t(middle)]->Name, name) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int TSkinItemList::IndexOf(const TSkinItem *item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

TSkinItem *TSkinItemList::Find(const AnsiString &name) const
{
    if (m_sorted) {
        const int index = SortedPosition(name);
        if (index < Count() && SkinCompareNames(m_items[size_t(index)]->Name, name) == 0)
            return m_items[size_t(index)];
        return nullptr;
    }
    for (TSkinItem *item : m_items)
        if (SkinCompareNames(item->Name, name) == 0)
            return item;
    return nullptr;
}

int TSkinItemList::Add(TSkinItem *item)
{
    int index = Count();
    if (m_sorted) {
        // After items of the same name, so an earlier one stays the one found.
        index = SortedPosition(item->Name);
        // In a, b, b, c a new b starts at 1 and moves on to 3.
        while (index < Count() && SkinCompareNames(m_items[size_t(index)]->Name, item->Name) == 0)
            ++index;
    }
    m_items.insert(m_items.begin() + index, item);
    if (m_file && m_file->Engine)
        m_file->Engine->Items.Add(item);
    return index;
}

void TSkinItemList::Delete(int index)
{
    // The index must lie between 0 and Count() - 1. The item leaves this list first, then the
    // engine is told while the item still exists, and it is freed last.
    TSkinItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    if (m_file) {
        if (m_file->Engine)
            m_file->Engine->ItemRemoved(item);
        delete item;
    }
}

void TSkinItemList::Remove(TSkinItem *item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
}

void TSkinItemList::Clear()
{
    // Taken from the end, so no erase has to shift the items that remain.
    while (!m_items.empty())
        Delete(Count() - 1);
}
