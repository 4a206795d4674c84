#ifndef PLACEMENTWIDGETS_H
#define PLACEMENTWIDGETS_H

#include "CDiskBar.h"
#include "CDiskSpinBox.h"
#include "CDiskWidget.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

// The size and position widgets of the create and resize dialogs, found as the user sees them:
// the four size entries by the labels that hold them, the block in the edit strip, and the bar
// of the whole disk.
struct PlacementWidgets {
    explicit PlacementWidgets(QWidget *dialog)
        : shown(entryIn(dialog, "beforeLabel"))
        , length(entryIn(dialog, "afterLabel"))
        , before(entryIn(dialog, "beforeUnusedLabel"))
        , after(entryIn(dialog, "afterUnusedLabel"))
        , block(childOf<CDiskWidget>(dialog->findChild<QFrame *>(QStringLiteral("frameDiskBar2"))))
        , bar(dialog->findChild<CDiskBar *>())
    {
    }

    bool found() const { return shown && length && before && after && block && bar; }

    // The bar's block of a record; none when the bar dropped it (a small free region).
    CDiskWidget *barBlock(int record) const
    {
        for (CDiskWidget *w : bar->m_widgets) {
            if (w->recordIndex() == record)
                return w;
        }
        return nullptr;
    }

    // Drags the edit block's right edge pixels to the left with the mouse, shortening it.
    void dragLengthEdge(int pixels) const
    {
        const QPoint edge(block->width() - 3, 20);
        sendMouse(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
        sendMouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::LeftButton);
        sendMouse(QEvent::MouseMove, edge - QPoint(pixels, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(QEvent::MouseButtonRelease, edge - QPoint(pixels, 0), Qt::LeftButton, Qt::NoButton);
    }

    CDiskSpinBox *const shown;   // the length before the change; never editable
    CDiskSpinBox *const length;  // the new length
    CDiskSpinBox *const before;  // unallocated space before
    CDiskSpinBox *const after;   // unallocated space after
    CDiskWidget *const block;    // the block the user drags
    CDiskBar *const bar;

private:
    void sendMouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) const
    {
        QMouseEvent event(type, at, block->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(block, &event);
    }
    template <typename T>
    static T *childOf(QWidget *parent)
    {
        return parent ? parent->findChild<T *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    static CDiskSpinBox *entryIn(QWidget *dialog, const char *holder)
    {
        return childOf<CDiskSpinBox>(dialog->findChild<QLabel *>(QLatin1String(holder)));
    }
};

#endif // PLACEMENTWIDGETS_H
