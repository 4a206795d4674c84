#include "CSearchModePage.h"

#include "CDiskFindPartition.h"
#include "CWizardFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

CSearchModePage::CSearchModePage(CDiskFindPartition *wizard, const char *context)
    : QWizardPage(wizard)
{
    const auto text = [context](const char *source) { return QCoreApplication::translate(context, source); };
    CWizardFrame::setWatermark(this);
    // Both pages share their title and first text with the offer of a complete search.
    setTitle(text("Switch to Complete Search Mode"));
    auto *layout = new QVBoxLayout(this);
    auto *failure =
        new QLabel(text("Fail to find deleted partitions and switch to Complete Search Mode to perform deep search."), this);
    failure->setWordWrap(true);
    layout->addWidget(failure);
    layout->addSpacing(60);
    m_quickRadio = new QRadioButton(text("Quick Search"), this);
    layout->addWidget(m_quickRadio);
    auto *quickText =
        new QLabel(text("  Under Quick Search Mode,the wizard will perform a quick search for deleted partitions."), this);
    quickText->setWordWrap(true);
    layout->addWidget(quickText);
    layout->addSpacing(40);
    m_completeRadio = new QRadioButton(text("Complete Search"), this);
    layout->addWidget(m_completeRadio);
    auto *completeText = new QLabel(text("  Under Complete Search Mode,the wizard will perform a deep search and scan "
                                         "every sector of free space to get back deleted partitions."),
                                    this);
    completeText->setWordWrap(true);
    layout->addWidget(completeText);
    layout->addStretch();
    layout->addWidget(new QLabel(text("Click Next to continue, or click Cancel to exit."), this));
}

CSearchModePage::~CSearchModePage() = default;
