#ifndef WINDOWINSPECTOR_H
#define WINDOWINSPECTOR_H

#include <QImage>
#include <QStringList>

class QWidget;

// Looks at a shown window the way a user would and lists what is wrong with it, one line per
// fault, naming the window and the widget by object name (class name where it has none):
// - a label, button, check box or combo box whose text does not fit the part of it that shows
//   and is not wrapped, or a wrapped label too low for its lines;
// - a widget painted with a picture brush whose area comes out (nearly) all black;
// - a widget that lies partly outside the window (what scrolls inside a scroll area aside; a
//   child larger than its parent is cut by the parent, which is checked instead).
class WindowInspector
{
public:
    static QStringList faults(QWidget *window);

    // Path of object names from the window down to widget, for the reports.
    static QString path(const QWidget *widget, const QWidget *window);

private:
    static QString textFault(QWidget *widget);
    static QString darkFault(QWidget *widget, QWidget *window, const QImage &image);
    static QString placeFault(QWidget *widget, QWidget *window);
};

#endif // WINDOWINSPECTOR_H
