#ifndef CCONFIRMAPPLYDIALOG_H
#define CCONFIRMAPPLYDIALOG_H

#include "CMessageBoxLayout.h"

#include <QDialog>

class QPushButton;

// The question asked when pending operations would be lost: three buttons, 320 pixels wide.
// exec() returns 1 after accept, 0 after reject, 10 after the close button, the title bar's
// close or Escape.
class CConfirmApplyDialog : public QDialog
{
    Q_OBJECT
public:
    CConfirmApplyDialog(const QString &iconPath, const QString &title, const QString &firstText,
                        const QString &secondText, const QString &acceptText, const QString &rejectText,
                        const QString &closeText);
    ~CConfirmApplyDialog() override;

    int exec() override;

public slots:
    void done(int r) override;
    void setCloseResult();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    CMessageBoxLayout::Widgets m_widgets;
    QPushButton *m_acceptButton = nullptr;
    QPushButton *m_rejectButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};

#endif // CCONFIRMAPPLYDIALOG_H
