#pragma once
// The animators of the animator thread, behind a many-readers / one-writer lock. A list that
// owns its items frees the animators removed from it.

#include "framework/TList.h"

#include <atomic>
#include <shared_mutex>

class TGPImageAnimator;

class TGPImageList : public TList
{
public:
    explicit TGPImageList(bool ownsItems);
    ~TGPImageList() override;

    TGPImageAnimator *Items(int index) const { return static_cast<TGPImageAnimator *>(Get(index)); }

    void BeginRead() { m_lock.lock_shared(); }
    void EndRead() { m_lock.unlock_shared(); }
    void BeginWrite() { m_lock.lock(); }
    void EndWrite() { m_lock.unlock(); }

    bool OwnsItems() const { return m_ownsItems; }
    // Set by an animator of the list whose frame changed; cleared once the changes went out.
    bool ChangesPending() const { return m_changesPending; }
    void SetChangesPending(bool value) { m_changesPending = value; }

protected:
    void Notify(void *item, TListNotification action) override;

private:
    std::shared_mutex m_lock;
    bool m_ownsItems;
    std::atomic<bool> m_changesPending{false};
};
