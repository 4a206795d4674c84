#include "CWizardSplitPartition.h"

#include "confirmSplitWizard.h"
#include "partitionTypeSplitWizard.h"
#include "progressSplitWizard.h"
#include "selectPartitionSplitWizard.h"
#include "setAllocSplitWizard.h"
#include "setSpaceSplitWizard.h"
#include "startPageSplitWizard.h"

#include <QIcon>

CWizardSplitPartition::CWizardSplitPartition()
    : QWizard(nullptr)
{
    setWindowFlags(Qt::WindowSystemMenuHint);
    setButtonLayout({QWizard::HelpButton, QWizard::Stretch, QWizard::BackButton, QWizard::NextButton,
                     QWizard::CancelButton});
    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    setWizardStyle(QWizard::ModernStyle);
    setWindowTitle(tr("Split Partition Wizard"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setFixedSize(633, 449);
    setModal(true);

    addPage(new startPageSplitWizard);
    addPage(new selectPartitionSplitWizard);
    addPage(new setSpaceSplitWizard);
    addPage(new setAllocSplitWizard);
    auto *typePage = new partitionTypeSplitWizard;
    addPage(typePage);
    addPage(new confirmSplitWizard);
    addPage(new progressSplitWizard);

    connect(this, &QWizard::currentIdChanged, typePage, &partitionTypeSplitWizard::setParInfo);
}
