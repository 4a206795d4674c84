/*
 * Builds a two-button question box and passes the answer back in two ways: as the return value of
 * exec() and, for actions with a code, through CCommFunction. exec() clears the stored result
 * first, then runs the modal loop or, with box logging on, answers at once for the button that
 * holds the focus. Both ways of accepting pass through storeActionResult().
 */
#include "CConfirmDialog.h"

#include "CCommFunction.h"

#include <QPushButton>

CConfirmDialog::CConfirmDialog(const QString &iconPath, const QString &title, const QString &firstText,
                               const QString &secondText, const QString &actionText, const QString &cancelText)
    : QDialog(nullptr)
    , m_actionText(actionText)
    , m_commFunction(CCommFunction::instance())
{
    CMessageBoxLayout::applyWindowFlags(this);
    m_actionButton = new QPushButton(actionText, this);
    m_cancelButton = new QPushButton(cancelText, this);
    static const CMessageBoxLayout::Metrics kMetrics{320, 260, 260, 300, 300, 10};
    m_widgets = CMessageBoxLayout::build(this, kMetrics, iconPath, title, firstText, secondText,
                                         {m_actionButton, m_cancelButton});
    connect(m_actionButton, &QPushButton::clicked, this, &CConfirmDialog::slotMsgBoxApply);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A destructive action must not be one Enter away.
    if (m_actionText == tr("Format") || m_actionText == tr("Delete"))
        m_cancelButton->setFocus();
}

CConfirmDialog::~CConfirmDialog() = default;

int CConfirmDialog::actionCode() const
{
    // The position fixes the code: index 2, "Restart", returns 3, which is MsgRestart. The label
    // is compared in this class's translation context, so a text translated differently by the
    // caller gets no code.
    static const char *const kCodedActions[] = {QT_TR_NOOP("Check"), QT_TR_NOOP("Apply"), QT_TR_NOOP("Restart"),
                                                QT_TR_NOOP("Stop")};
    for (int i = 0; i < 4; ++i) {
        if (m_actionText == tr(kCodedActions[i]))
            return i + 1;
    }
    return CCommFunction::MsgNone;
}

void CConfirmDialog::storeActionResult()
{
    const int code = actionCode();
    if (code != CCommFunction::MsgNone)
        m_commFunction->setMsgBoxResult(code);
}

void CConfirmDialog::slotMsgBoxApply()
{
    // Stored before accept() ends the modal loop, so the result is in place when exec() returns.
    storeActionResult();
    accept();
}

int CConfirmDialog::exec()
{
    // A question whose answer travels through the stored result owns it while it is open:
    // answered otherwise than with its action, it must not pass on an older question's answer.
    if (actionCode() != CCommFunction::MsgNone)
        m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
    if (CMessageBoxLayout::boxLogEnabled()) {
        // focusWidget() also remembers a setFocus() made before the box was shown, when hasFocus()
        // is still false.
        const bool cancelFirst = m_cancelButton->hasFocus() || focusWidget() == m_cancelButton;
        CMessageBoxLayout::logBox(this, m_widgets, {m_actionButton, m_cancelButton},
                                  cancelFirst ? m_cancelButton : m_actionButton);
        if (cancelFirst) {
            setResult(QDialog::Rejected);
            return QDialog::Rejected;
        }
        storeActionResult();
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    return QDialog::exec();
}
