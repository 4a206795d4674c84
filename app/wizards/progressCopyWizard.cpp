/*
 * Builds the copy wizard's progress page, with two percentage bars and a read-only summary that
 * code outside the class updates through public members.
 */
#include "progressCopyWizard.h"

#include "CWizardFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

progressCopyWizard::progressCopyWizard(QWidget *parent)
    : QWizardPage(parent)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Copying Partition..."));
    m_totalBar = new QProgressBar;
    m_currentBar = new QProgressBar;
    for (QProgressBar *bar : {m_totalBar, m_currentBar}) {
        // Values are percentages, so 40 is shown as 40%.
        bar->setRange(0, 100);
        // A new bar stands below its minimum and shows no text; setting 0 makes it read 0% from
        // the start.
        bar->setValue(0);
        bar->setTextVisible(true);
    }
    m_summary = new QTextEdit;
    m_summary->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Total progress:")));
    layout->addWidget(m_totalBar);
    layout->addWidget(new QLabel(tr("Current progress:")));
    layout->addWidget(m_currentBar);
    layout->addWidget(new QLabel(tr("Partition format")));
    layout->addWidget(m_summary);
}
