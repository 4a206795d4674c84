#ifndef WINDOWSTANDIN_H
#define WINDOWSTANDIN_H

#include "CWindowOpener.h"

#include <utility>

// Puts a handler in the place of the program's window opener while it lives, and the one it
// replaced back afterwards. An empty handler lets the real windows open.
class WindowStandIn
{
public:
    explicit WindowStandIn(CWindowOpener::Handler handler)
        : m_previous(CWindowOpener::setHandler(std::move(handler)))
    {
    }
    ~WindowStandIn() { CWindowOpener::setHandler(std::move(m_previous)); }
    WindowStandIn(const WindowStandIn &) = delete;
    WindowStandIn &operator=(const WindowStandIn &) = delete;

private:
    CWindowOpener::Handler m_previous;
};

#endif // WINDOWSTANDIN_H
