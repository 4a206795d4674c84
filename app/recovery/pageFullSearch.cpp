#include "pageFullSearch.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

pageFullSearch::pageFullSearch(CDiskFindPartition *wizard)
    : QWizardPage(wizard)
    , m_wizard(wizard)
{
    CWizardFrame::setWatermark(this);
    setTitle(tr("Switch to Complete Search Mode"));
    auto *layout = new QVBoxLayout(this);
    auto *failure =
        new QLabel(tr("Fail to find deleted partitions and switch to Complete Search Mode to perform deep search."), this);
    failure->setWordWrap(true);
    layout->addWidget(failure);
    layout->addSpacing(60);
    m_quickRadio = new QRadioButton(tr("Quick Search"), this);
    m_quickRadio->setEnabled(false);
    layout->addWidget(m_quickRadio);
    auto *quickText =
        new QLabel(tr("  Under Quick Search Mode,the wizard will perform a quick search for deleted partitions."), this);
    quickText->setWordWrap(true);
    layout->addWidget(quickText);
    layout->addSpacing(40);
    m_completeRadio = new QRadioButton(tr("Complete Search"), this);
    m_completeRadio->setChecked(true);
    layout->addWidget(m_completeRadio);
    auto *completeText = new QLabel(tr("  Under Complete Search Mode,the wizard will perform a deep search and scan "
                                       "every sector of free space to get back deleted partitions."),
                                    this);
    completeText->setWordWrap(true);
    layout->addWidget(completeText);
    layout->addStretch();
    layout->addWidget(new QLabel(tr("Click Next to continue, or click Cancel to exit."), this));
}

pageFullSearch::~pageFullSearch() = default;

int pageFullSearch::nextId() const
{
    return CDiskFindPartition::PageFullProgress;
}
