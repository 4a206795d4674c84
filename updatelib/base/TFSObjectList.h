#pragma once
// A list of objects that reports every change to OnNotify and, when it owns its objects, frees
// an item that is deleted from it (not one that is extracted).

#include "framework/TList.h"

#include <functional>

class TFSObjectList : public TList
{
public:
    explicit TFSObjectList(bool ownsObjects);
    ~TFSObjectList() override;

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool value) { m_ownsObjects = value; }

    int Add(TObject *item) { return TList::Add(item); }
    TObject *Items(int index) const { return static_cast<TObject *>(Get(index)); }

    std::function<void(TObject *item, TListNotification action)> OnNotify;

protected:
    void Notify(void *item, TListNotification action) override;

private:
    bool m_ownsObjects;
};
