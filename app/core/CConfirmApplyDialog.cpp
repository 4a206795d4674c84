#include "CConfirmApplyDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr int kCloseResult = 10;
}

CConfirmApplyDialog::CConfirmApplyDialog(const QString &iconPath, const QString &title, const QString &firstText,
                                         const QString &secondText, const QString &acceptText,
                                         const QString &rejectText, const QString &closeText)
    : QDialog(nullptr)
{
    CMessageBoxLayout::applyWindowFlags(this);
    m_acceptButton = new QPushButton(acceptText, this);
    m_rejectButton = new QPushButton(rejectText, this);
    m_closeButton = new QPushButton(closeText, this);
    static const CMessageBoxLayout::Metrics kMetrics{320, 260, 260, 300, 300, 20};
    m_widgets = CMessageBoxLayout::build(this, kMetrics, iconPath, title, firstText, secondText,
                                         {m_acceptButton, m_rejectButton, m_closeButton});
    connect(m_acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_rejectButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_closeButton, &QPushButton::clicked, this, &CConfirmApplyDialog::setCloseResult);
}

CConfirmApplyDialog::~CConfirmApplyDialog() = default;

int CConfirmApplyDialog::exec()
{
    if (CMessageBoxLayout::boxLogEnabled()) {
        CMessageBoxLayout::logBox(this, m_widgets, {m_acceptButton, m_rejectButton, m_closeButton}, m_acceptButton);
        setResult(QDialog::Accepted);
        return QDialog::Accepted;
    }
    return QDialog::exec();
}

void CConfirmApplyDialog::done(int r)
{
    QDialog::done(r);
}

void CConfirmApplyDialog::setCloseResult()
{
    done(kCloseResult);
}

// Closing from the title bar means "stay", like the close button, not "discard".
void CConfirmApplyDialog::closeEvent(QCloseEvent *event)
{
    done(kCloseResult);
    event->accept();
}

// The toolkit's Escape would reject, and reject here means "discard every pending operation":
// a key meant to back out of the question must not throw the user's queue away. It stays.
void CConfirmApplyDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        setCloseResult();
        return;
    }
    QDialog::keyPressEvent(event);
}
