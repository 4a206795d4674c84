/*
 * Builds one set of widgets that shows two looks: a running search with its progress bar, and the
 * finished table with a line on how to go on. The constructor leaves the page in the first look,
 * showResults() turns it to the second and resetForSearch() turns it back.
 */
#include "CSearchProgressPage.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"
#include "TableView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// Both strings are kept as plain pointers, so they must outlive the page; literals and class names
// do.
CSearchProgressPage::CSearchProgressPage(CDiskFindPartition *wizard, const char *context, const char *searchTitle)
    : QWizardPage(wizard)
    , m_wizard(wizard)
    , m_context(context)
    , m_searchTitle(searchTitle)
{
    CWizardFrame::setLogo(this);
    setTitle(text(m_searchTitle));
    setSubTitle(text("It is now searching for deleted partition..."));
    auto *layout = new QVBoxLayout(this);
    m_topLabel = new QLabel(text("Partition has finded"), this);
    m_topLabel->setObjectName(QStringLiteral("topLabel"));
    layout->addWidget(m_topLabel);
    // Made without a parent: adding it to the layout, which already belongs to the page, makes it
    // the page's child.
    m_table = new TableView;
    CDiskFindPartition::setUpResultTable(m_table);
    layout->addWidget(m_table);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(true);
    layout->addWidget(m_progressBar);
    m_bottomLabel = new QLabel(text("Click Next to start recovering deleted partition, or click Cancel to exit."), this);
    m_bottomLabel->setObjectName(QStringLiteral("bottomLabel"));
    m_bottomLabel->hide();
    layout->addWidget(m_bottomLabel);
}

CSearchProgressPage::~CSearchProgressPage() = default;

// tr() would look in this class's context; going by m_context lets each derived page have its own
// translation of the same source text.
QString CSearchProgressPage::text(const char *source) const
{
    return QCoreApplication::translate(m_context, source);
}

// Restores texts and visibility only: the bar keeps its value and the table its rows.
void CSearchProgressPage::resetForSearch()
{
    m_progressBar->show();
    m_bottomLabel->hide();
    setTitle(text(m_searchTitle));
    setSubTitle(text("It is now searching for deleted partition..."));
    m_topLabel->setText(text("Partition has finded"));
}

void CSearchProgressPage::showResults()
{
    m_progressBar->hide();
    m_bottomLabel->show();
    setTitle(text("Which Partition to Recover"));
    setSubTitle(text("Which partition in the following list do you want to recover?"));
    m_topLabel->setText(text("Please select the partition which you want to recover."));
}
