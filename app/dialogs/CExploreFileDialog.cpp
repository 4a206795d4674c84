/*
 * Wraps a file-browsing page in a one-page wizard whose only buttons are Help and Close. The page
 * gets the partition's positions; the wizard handles the window, the keys and the focus, which
 * goes to Close once, 300 ms after construction, and again whenever the page sends its signal.
 */
#include "CExploreFileDialog.h"

#include "CCommFunction.h"
#include "CViewDialog.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeyEvent>
#include <QTimer>

CExploreFileDialog::CExploreFileDialog(int diskIndex, int partIndex, QWidget *parent) : QWizard(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Explore"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setFixedSize(633, 449);
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::CancelButton});
    setOption(QWizard::HaveHelpButton, true);
    setButtonText(QWizard::HelpButton, tr("Help"));
    // Close is the wizard's Cancel button under another label, so pressing it rejects the dialog.
    setButtonText(QWizard::CancelButton, tr("Close"));
    setWizardStyle(QWizard::ModernStyle);
    setModal(true);

    m_page = new CViewDialog(diskIndex, partIndex);
    setPage(0, m_page);

    m_timer = new QTimer(this);
    m_timer->setInterval(300);
    connect(this, &QWizard::helpRequested, this, &CExploreFileDialog::slotOpenHelp);
    connect(m_timer, &QTimer::timeout, this, &CExploreFileDialog::slotTimerProcress);
    connect(m_page, &CViewDialog::sendSignal, this, &CExploreFileDialog::slotFocus);
    m_timer->start();
}

CExploreFileDialog::~CExploreFileDialog() = default;

void CExploreFileDialog::slotOpenHelp()
{
    OpenLinkUrl(0);
}

void CExploreFileDialog::slotTimerProcress()
{
    button(QWizard::CancelButton)->setFocus(Qt::OtherFocusReason);
    // The timer repeats by default, so it is stopped at its first tick, or the focus would jump to
    // Close every 300 ms while the user browses.
    m_timer->stop();
}

void CExploreFileDialog::slotFocus()
{
    button(QWizard::CancelButton)->setFocus();
}

void CExploreFileDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Return)
        close();
    // Any other key stops here: the wizard's own handling would press its default button.
}
