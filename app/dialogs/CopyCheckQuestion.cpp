/*
 * Stores the partition to check in the shared CCommFunction, then asks the question and waits for
 * the answer.
 */
#include "CopyCheckQuestion.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

bool AskToCheckBeforeCopy(const QObject *dialog, const QString &title, int disk, int part)
{
    // Stored before the question is shown, so the positions stay set even when the user chooses
    // Close.
    CCommFunction::instance()->setCheckDiskNum(disk);
    CCommFunction::instance()->setCheckPartNum(part);
    const char *context = dialog->metaObject()->className();
    CConfirmDialog question(
        QStringLiteral(":images/icon_Smallbox.png"), title,
        QCoreApplication::translate(context, "Sorry, Copy Partition cannot continue."),
        QCoreApplication::translate(context,
                                    "Unable to copy partition due to errors found in the file system. Please click "
                                    "Check to repair the partition with Windows system components, and run the wizard "
                                    "again after the partition is repaired successfully; or click Close to exit."),
        QCoreApplication::translate(context, "Check"), QCoreApplication::translate(context, "Close"));
    // Only the result 1 counts as Check; any other way of ending the dialog gives false.
    return question.exec() == 1;
}
