#ifndef DIALOGPROBE_H
#define DIALOGPROBE_H

#include "CChangeDriverDialog.h"
#include "CConvertTypeDialog.h"
#include "CCreatePartitionDlg.h"
#include "CDiskCopy.h"
#include "CDiskWidget.h"
#include "CExploreFileDialog.h"
#include "CFormatPartitionDlg.h"
#include "CPartitionCheckDialog.h"
#include "finishCheckWizard.h"
#include "CResizePartitionDlg.h"
#include "ClonePartitionDlg.h"
#include "ModalAnswerer.h"
#include "../dialogs/PlacementWidgets.h"

#include <QStringList>
#include <QtTest>

#include <functional>

// What a real operation dialog shows of the partition or disk it was built for, in one line:
// the class and a value that differs between the records the tests select. checkCalls reads
// the engine's log of file-system checks (the copy dialog checks its source first, the check
// dialog at once).
inline QString describeDialog(QWidget *w, const std::function<QStringList()> &checkCalls)
{
    if (qobject_cast<CCreatePartitionDlg *>(w)) {
        // The free range is where the new block may be dragged.
        const PlacementWidgets p(w);
        return p.found() ? QString("CCreatePartitionDlg region at %1").arg(p.block->boundaryMin())
                         : QString("CCreatePartitionDlg without its size widgets");
    }
    if (auto *d = qobject_cast<CFormatPartitionDlg *>(w))
        return QString("CFormatPartitionDlg partition at %1").arg(d->previewRecord().StartingOffset);
    if (qobject_cast<CResizePartitionDlg *>(w)) {
        const PlacementWidgets p(w);
        return p.found() ? QString("CResizePartitionDlg length %1").arg(p.shown->diskSize())
                         : QString("CResizePartitionDlg without its size widgets");
    }
    if (auto *d = qobject_cast<CDiskCopy *>(w))
        return QString("CDiskCopy disk %1").arg(d->sourceDisk());
    if (auto *d = qobject_cast<ClonePartitionDlg *>(w)) {
        // The source's check runs on a thread; the dialog may go only once it is over.
        if (!QTest::qWaitFor([d] { return d->currentStep() == 1; }))
            return "ClonePartitionDlg: the check never ended";
        return QString("ClonePartitionDlg checked %1").arg(checkCalls().join(", "));
    }
    if (qobject_cast<CConvertTypeDialog *>(w))
        return QString("CConvertTypeDialog from %1").arg(ModalAnswerer::labelTexts(w).value(2));
    if (qobject_cast<CExploreFileDialog *>(w))
        return QString("CExploreFileDialog %1").arg(ModalAnswerer::labelTexts(w).value(0));
    if (qobject_cast<CChangeDriverDialog *>(w))
        return QString("CChangeDriverDialog current %1").arg(ModalAnswerer::labelTexts(w).value(1));
    if (auto *d = qobject_cast<CPartitionCheckDialog *>(w)) {
        // The check runs on a thread; the dialog may go once it shows the result.
        if (!QTest::qWaitFor([d] { return d->currentPage() == static_cast<QWizardPage *>(d->finishPage()); }))
            return "CPartitionCheckDialog: the check never ended";
        return QString("CPartitionCheckDialog checked %1").arg(checkCalls().join(", "));
    }
    return QString::fromLatin1(w->metaObject()->className());
}

#endif // DIALOGPROBE_H
