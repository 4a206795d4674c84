/*
 * Compares the binding's pending count with the limit and, once it is reached, shows a question
 * before telling the caller to stop.
 */
#include "PendingLimit.h"

#include "CConfirmDialog.h"
#include "CGetDiskInfo.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

bool PendingLimitReached(CGetDiskInfo *binding, const QObject *dialog)
{
    // A null binding counts as below the limit, and dialog is not touched on this path.
    if (!binding || binding->OpGetPendingCount() < kMaxPendingOperations)
        return false;
    // Found at run time, so a call from a base class still gives the derived dialog's context.
    const char *context = dialog->metaObject()->className();
    CConfirmDialog question(QStringLiteral(":images/icon_Confirm.png"),
                            QCoreApplication::translate(context, "Apply Operations"),
                            QCoreApplication::translate(context, "Please apply the pending operations now!"),
                            QCoreApplication::translate(context,
                                                        "For the best performance, pending operations should be no "
                                                        "more than 20. Apply all pending operations now?"),
                            QCoreApplication::translate(context, "Apply"),
                            QCoreApplication::translate(context, "Cancel"));
    // Blocks until the question is closed; the result is true whichever button closed it.
    question.exec();
    return true;
}
