#ifndef CWINDOWOPENER_H
#define CWINDOWOPENER_H

#include <QString>

#include <functional>

class QWidget;

// The one place where the commands of the main window, its operation panel and the wizard
// launcher open a dialog, wizard or window: the command says which window it wants and hands
// over how to build and run it. A handler, when one is set, is asked instead and decides
// whether the window runs (tests, where a real modal window would wait for a user).
class CWindowOpener
{
public:
    // The window a command asks for: its class name, the disk and partition it is built for
    // (-1 where it takes none), the one flag some windows also take (Hide rather than Unhide,
    // Set Active allowed) and its parent.
    struct Request {
        QString windowClass;
        int disk = -1;
        int part = -1;
        bool flag = false;
        QWidget *parent = nullptr;
    };
    // Builds the window, runs it and returns what its exec() returned.
    using Window = std::function<int()>;
    // Returns what the window's exec() would have returned; may call window to run the real one.
    using Handler = std::function<int(const Request &request, const Window &window)>;

    static int open(const Request &request, const Window &window);
    // An empty handler lets every window run. Returns the handler it replaced.
    static Handler setHandler(Handler handler);
};

#endif // CWINDOWOPENER_H
