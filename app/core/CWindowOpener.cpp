#include "CWindowOpener.h"

#include <utility>

namespace {
CWindowOpener::Handler &currentHandler()
{
    static CWindowOpener::Handler s_handler;
    return s_handler;
}
} // namespace

int CWindowOpener::open(const Request &request, const Window &window)
{
    // A copy: the handler may replace itself while the window runs.
    const Handler handler = currentHandler();
    return handler ? handler(request, window) : window();
}

CWindowOpener::Handler CWindowOpener::setHandler(Handler handler)
{
    std::swap(currentHandler(), handler);
    return handler;
}
