/*
 * Builds a page with two progress bars and a read-only text box, and leaves updating them to code
 * that reaches the public members.
 */
#include "progressWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

progressWizard::progressWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Delete Partition..."));

    m_totalBar = new QProgressBar;
    m_currentBar = new QProgressBar;
    // Both bars run from 0 to 100, so whoever sets them must pass percentages.
    for (QProgressBar *bar : {m_totalBar, m_currentBar}) {
        bar->setRange(0, 100);
        bar->setTextVisible(true);
        bar->setValue(0);
    }
    m_details = new QTextEdit;
    m_details->setReadOnly(true);
    m_details->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);

    // This layout is installed on the page, so the page becomes the parent of the widgets added
    // below and deletes them.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Total progress:")));
    layout->addWidget(m_totalBar);
    layout->addSpacing(5);
    layout->addWidget(new QLabel(tr("Current progress:")));
    layout->addWidget(m_currentBar);
    layout->addSpacing(10);
    layout->addWidget(new QLabel(tr("Partition format")));
    layout->addWidget(m_details);
}
