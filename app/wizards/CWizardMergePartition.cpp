#include "CWizardMergePartition.h"

#include "confirmMergeWizard.h"
#include "partitionTypeMergeWizard.h"
#include "progressMergeWizard.h"
#include "selectPartitionMergeWizard.h"
#include "setSpaceMergeWizard.h"
#include "startPageMergeWizard.h"

#include <QIcon>

CWizardMergePartition::CWizardMergePartition(int, int)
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
    setWindowTitle(tr("Merge Partition Wizard"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setFixedSize(633, 449);
    setModal(true);

    addPage(new startPageMergeWizard);
    addPage(new selectPartitionMergeWizard);
    addPage(new setSpaceMergeWizard);
    auto *typePage = new partitionTypeMergeWizard;
    addPage(typePage);
    addPage(new confirmMergeWizard);
    addPage(new progressMergeWizard);

    connect(this, &QWizard::currentIdChanged, typePage, &partitionTypeMergeWizard::setParInfo);
}
