#ifndef CCONFIRMDIALOG_H
#define CCONFIRMDIALOG_H

#include "CMessageBoxLayout.h"

#include <QDialog>

class CCommFunction;
class QPushButton;

// A question with an action button and a cancel button, 320 pixels wide. exec() returns 1
// after the action, whatever its text, and 0 after cancel, the title bar's close or Escape.
// The actions "Check", "Apply", "Restart" and "Stop" also leave 1, 2, 3 or 4 as the
// message-box result of CCommFunction, which the caller reads after exec() and resets; such a
// question answered with cancel, the close box or Escape leaves 0 there, never an older answer.
// For "Format" and "Delete" the cancel button starts with the focus, so Enter cancels.
class CConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    CConfirmDialog(const QString &iconPath, const QString &title, const QString &firstText,
                   const QString &secondText, const QString &actionText, const QString &cancelText);
    ~CConfirmDialog() override;

    int exec() override;

public slots:
    void slotMsgBoxApply();

private:
    // 1..4 for the actions whose answer is stored, else 0.
    int actionCode() const;
    void storeActionResult();

    QString m_actionText;
    CCommFunction *m_commFunction = nullptr;
    CMessageBoxLayout::Widgets m_widgets;
    QPushButton *m_actionButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // CCONFIRMDIALOG_H
