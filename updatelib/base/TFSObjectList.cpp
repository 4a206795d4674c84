#include "base/TFSObjectList.h"

TFSObjectList::TFSObjectList(bool ownsObjects) : m_ownsObjects(ownsObjects)
{
}

TFSObjectList::~TFSObjectList()
{
    // Here, not in ~TList, so that the items still go through this class's Notify.
    Clear();
}

void TFSObjectList::Notify(void *item, TListNotification action)
{
    if (OnNotify)
        OnNotify(static_cast<TObject *>(item), action);
    if (m_ownsObjects && action == lnDeleted)
        delete static_cast<TObject *>(item);
    TList::Notify(item, action);
}
