#include "PageProgressWizard.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"
#include "TableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

PageProgressWizard::PageProgressWizard(CDiskFindPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setLogo(this);
    setTitle(tr("Quick Searching..."));
    setSubTitle(tr("It is now searching for deleted partition..."));
    auto *layout = new QVBoxLayout(this);
    m_topLabel = new QLabel(tr("Partition has finded"), this);
    layout->addWidget(m_topLabel);
    m_table = new TableView;
    CDiskFindPartition::setUpResultTable(m_table);
    layout->addWidget(m_table);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(true);
    layout->addWidget(m_progressBar);
    m_bottomLabel = new QLabel(tr("Click Next to start recovering deleted partition, or click Cancel to exit."), this);
    m_bottomLabel->hide();
    layout->addWidget(m_bottomLabel);
}

PageProgressWizard::~PageProgressWizard() = default;

int PageProgressWizard::nextId() const
{
    if (m_wizard->foundCount() > 0)
        return CDiskFindPartition::PageReview;
    if (m_wizard->recoveryMode() == 0)
        return m_wizard->regionPageShown() ? CDiskFindPartition::PageFinish : CDiskFindPartition::PageSelFreeSpace;
    if (m_wizard->searchKind() == 0)
        return m_wizard->completeSearched() ? CDiskFindPartition::PageFinish : CDiskFindPartition::PageOfferComplete;
    return CDiskFindPartition::PageFinish;
}

void PageProgressWizard::resetForSearch()
{
    m_progressBar->show();
    m_bottomLabel->hide();
    setTitle(tr("Quick Searching..."));
    setSubTitle(tr("It is now searching for deleted partition..."));
    m_topLabel->setText(tr("Partition has finded"));
}

void PageProgressWizard::showResults()
{
    m_progressBar->hide();
    m_bottomLabel->show();
    setTitle(tr("Which Partition to Recover"));
    setSubTitle(tr("Which partition in the following list do you want to recover?"));
    m_topLabel->setText(tr("Please select the partition which you want to recover."));
}
