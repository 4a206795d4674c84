#ifndef FORMWIDGETS_H
#define FORMWIDGETS_H

#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Widgets of the create, format and resize forms, which place everything by hand and name it
// as the designer forms did.
QLabel *makeFormLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry);
// A button that is never the dialog's default by itself.
QPushButton *makeFormButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry);

#endif // FORMWIDGETS_H
