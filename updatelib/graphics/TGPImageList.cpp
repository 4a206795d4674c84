/*
 * Deletes animators as they leave an owning list.
 */
#include "graphics/TGPImageList.h"

#include "graphics/TGPImageAnimator.h"

TGPImageList::TGPImageList(bool ownsItems) : m_ownsItems(ownsItems) {}

TGPImageList::~TGPImageList()
{
    // Must run here: from the base destructor, Notify would no longer reach this override.
    Clear();
}

void TGPImageList::Notify(void *item, TListNotification action)
{
    if (action == lnDeleted && m_ownsItems)
        delete static_cast<TGPImageAnimator *>(item);
    TList::Notify(item, action);
}
