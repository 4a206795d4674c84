/*
 * Assembles the split wizard: pages appear in the order they are added, because addPage() gives
 * each a higher id than the one before and the lowest id is where a QWizard starts.
 */
#include "CWizardSplitPartition.h"

#include "CWizardFrame.h"
#include "confirmSplitWizard.h"
#include "partitionTypeSplitWizard.h"
#include "progressSplitWizard.h"
#include "selectPartitionSplitWizard.h"
#include "setAllocSplitWizard.h"
#include "setSpaceSplitWizard.h"
#include "startPageSplitWizard.h"

CWizardSplitPartition::CWizardSplitPartition()
    : QWizard(nullptr)
{
    setWindowFlags(Qt::WindowSystemMenuHint);
    CWizardFrame::applyLook(this);
    setWindowTitle(tr("Split Partition Wizard"));

    addPage(new startPageSplitWizard);
    addPage(new selectPartitionSplitWizard);
    addPage(new setSpaceSplitWizard);
    addPage(new setAllocSplitWizard);
    auto *typePage = new partitionTypeSplitWizard;
    addPage(typePage);
    addPage(new confirmSplitWizard);
    addPage(new progressSplitWizard);

    // The type page needs a pointer of its own for this: it is told the new id at every page
    // change, backwards as well as forwards.
    connect(this, &QWizard::currentIdChanged, typePage, &partitionTypeSplitWizard::setParInfo);
}
