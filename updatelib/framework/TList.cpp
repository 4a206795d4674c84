/*
 * Stores pointers in a vector and reports changes of membership through the virtual Notify. The
 * vector is changed before Notify runs, so a listener sees the list as it now stands and may free
 * a deleted item. Indexes are checked before anything is touched, so a bad one raises EListError
 * and leaves the list as it was.
 */
#include "framework/TList.h"

#include "framework/EListError.h"
#include "framework/SysUtils.h"

#include <algorithm>

TList::TList() = default;

TList::~TList()
{
    Clear();
}

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(StrFormat("List index out of bounds (%d)", index));
}

void *TList::Get(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)];
}

void TList::Put(int index, void *item)
{
    CheckIndex(index);
    void *old = m_items[size_t(index)];
    // Storing the same pointer again is no change; a listener that frees deleted items would
    // otherwise destroy the one being kept.
    if (old == item)
        return;
    m_items[size_t(index)] = item;
    if (old)
        Notify(old, lnDeleted);
    if (item)
        Notify(item, lnAdded);
}

int TList::Add(void *item)
{
    m_items.push_back(item);
    if (item)
        Notify(item, lnAdded);
    return Count() - 1;
}

void TList::Insert(int index, void *item)
{
    // An index equal to Count is valid here and appends, which is why CheckIndex is not used.
    if (index < 0 || index > Count())
        throw EListError(StrFormat("List index out of bounds (%d)", index));
    m_items.insert(m_items.begin() + index, item);
    if (item)
        Notify(item, lnAdded);
}

void TList::Delete(int index)
{
    CheckIndex(index);
    void *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    if (item)
        Notify(item, lnDeleted);
}

// Removes the first match only and returns the index it had, or -1 when the item is absent.
int TList::Remove(void *item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void *TList::Extract(void *item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    m_items.erase(m_items.begin() + index);
    // Reported as extracted and not as deleted, so an owning descendant can let go of the item
    // without freeing it.
    Notify(item, lnExtracted);
    return item;
}

void TList::Clear()
{
    // From the end, one at a time, so that a listener sees a consistent list at each step.
    while (!m_items.empty())
        Delete(Count() - 1);
    m_items.shrink_to_fit();
}

int TList::IndexOf(void *item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

void TList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(m_items[size_t(index1)], m_items[size_t(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    void *item = m_items[size_t(curIndex)];
    m_items.erase(m_items.begin() + curIndex);
    // newIndex is the position after the removal: moving 0 to 2 in A, B, C leaves B, C and then
    // gives B, C, A. Membership is unchanged, so nothing is notified.
    m_items.insert(m_items.begin() + newIndex, item);
}

void TList::Notify(void *, TListNotification)
{
}
