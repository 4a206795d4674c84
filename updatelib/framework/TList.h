#pragma once
// A list of untyped pointers that tells Notify of every item added, extracted or deleted (nil
// items are stored but not notified). Descendants that react in Notify must call Clear in their
// own destructor: by the time ~TList runs, their override is gone.

#include "framework/TObject.h"

#include <vector>

enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

class TList : public TObject
{
public:
    TList();
    ~TList() override;

    int Count() const { return int(m_items.size()); }
    void *Get(int index) const;
    void Put(int index, void *item);

    int Add(void *item);
    void Insert(int index, void *item);
    void Delete(int index);
    int Remove(void *item);
    void *Extract(void *item);
    void Clear();
    int IndexOf(void *item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);

protected:
    virtual void Notify(void *item, TListNotification action);

private:
    void CheckIndex(int index) const;
    std::vector<void *> m_items;
};
