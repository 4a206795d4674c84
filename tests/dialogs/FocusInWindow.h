#ifndef FOCUSINWINDOW_H
#define FOCUSINWINDOW_H

#include <QApplication>
#include <QWidget>
#include <QtTest>

// Makes w the active window and gives the focus to target, as a user's click would.
inline bool focusInWindow(QWidget *w, QWidget *target)
{
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        return false;
    target->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return target->hasFocus(); });
}

#endif // FOCUSINWINDOW_H
