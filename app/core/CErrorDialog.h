#ifndef CERRORDIALOG_H
#define CERRORDIALOG_H

#include "CMessageBoxLayout.h"

#include <QDialog>

class QPushButton;

// A message with one button, 340 pixels wide. exec() returns 1 for the button, 0 when the box
// is closed from its title bar or with Escape.
class CErrorDialog : public QDialog
{
    Q_OBJECT
public:
    CErrorDialog(const QString &iconPath, const QString &title, const QString &message, const QString &detail,
                 const QString &buttonText);
    ~CErrorDialog() override;

    int exec() override;

private:
    CMessageBoxLayout::Widgets m_widgets;
    QPushButton *m_button = nullptr;
};

#endif // CERRORDIALOG_H
