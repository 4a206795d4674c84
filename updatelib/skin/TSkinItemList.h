#pragma once
// A list of items. The engine's list is sorted by name without regard to case and owns nothing;
// a file's list keeps document order, frees its items, and mirrors every addition and removal
// into its engine's list.

#include "framework/SysUtils.h"
#include "framework/TObject.h"

#include <cstddef>
#include <vector>

class TSkinFile;
class TSkinItem;

class TSkinItemList : public TObject
{
public:
    // With a file: the file's own list.
    explicit TSkinItemList(bool sorted, TSkinFile *file = nullptr);
    ~TSkinItemList() override;

    int Count() const { return int(m_items.size()); }
    TSkinItem *Items(int index) const { return m_items[size_t(index)]; }
    int IndexOf(const TSkinItem *item) const;
    // The first item of that name, or null.
    TSkinItem *Find(const AnsiString &name) const;

    int Add(TSkinItem *item);
    // Takes the item out; a file's list also frees it.
    void Delete(int index);
    void Remove(TSkinItem *item);
    void Clear();

private:
    int SortedPosition(const AnsiString &name) const;

    bool m_sorted;
    TSkinFile *m_file;
    std::vector<TSkinItem *> m_items;
};
