/*
 * Builds the wizard in its constructor: the shared look first, then the title and the pages, whose
 * ids count up from 0 in the order of the addPage() calls.
 */
#include "CWizardMergePartition.h"

#include "CWizardFrame.h"
#include "confirmMergeWizard.h"
#include "partitionTypeMergeWizard.h"
#include "progressMergeWizard.h"
#include "selectPartitionMergeWizard.h"
#include "setSpaceMergeWizard.h"
#include "startPageMergeWizard.h"

CWizardMergePartition::CWizardMergePartition(int, int)
    : QWizard(nullptr)
{
    setWindowFlags(Qt::WindowSystemMenuHint);
    CWizardFrame::applyLook(this);
    setWindowTitle(tr("Merge Partition Wizard"));

    addPage(new startPageMergeWizard);
    addPage(new selectPartitionMergeWizard);
    addPage(new setSpaceMergeWizard);
    auto *typePage = new partitionTypeMergeWizard;
    addPage(typePage);
    addPage(new confirmMergeWizard);
    addPage(new progressMergeWizard);

    // currentIdChanged fires on moves forward and back, so setParInfo also runs when another page
    // is entered.
    connect(this, &QWizard::currentIdChanged, typePage, &partitionTypeMergeWizard::setParInfo);
}
