/*
 * Builds the page for a running recovery: a bar for the whole, a bar for the current step and a
 * text field for details. It holds no logic of its own; the widgets are public so that they can be
 * updated from outside.
 */
#include "progressRecoveryWizard.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QTextEdit>
#include <QVBoxLayout>

progressRecoveryWizard::progressRecoveryWizard(CDiskFindPartition *wizard)
    : QWizardPage(wizard)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Recovery Partition..."));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Total progress:"), this));
    m_totalBar = new QProgressBar(this);
    m_totalBar->setRange(0, 100);
    m_totalBar->setTextVisible(true);
    layout->addWidget(m_totalBar);
    layout->addSpacing(5);
    layout->addWidget(new QLabel(tr("Current progress:"), this));
    m_currentBar = new QProgressBar(this);
    m_currentBar->setRange(0, 100);
    // A QProgressBar has no valid value at first and shows no percentage. This one starts at 0%,
    // while the total bar stays without text until it gets its first value.
    m_currentBar->setValue(0);
    m_currentBar->setTextVisible(true);
    layout->addWidget(m_currentBar);
    layout->addSpacing(10);
    layout->addWidget(new QLabel(tr("Partition format"), this));
    m_details = new QTextEdit(this);
    // The text can still be selected and copied.
    m_details->setReadOnly(true);
    m_details->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(m_details);
}

progressRecoveryWizard::~progressRecoveryWizard() = default;
