#ifndef COPYCHECKQUESTION_H
#define COPYCHECKQUESTION_H

#include <QString>

class QObject;

// The copy-disk wizard's and the copy-partition dialog's answer to a source partition whose
// check found errors: records it as the partition to check (positions disk and part) and asks
// whether to check it or close. True when the user chose Check. title comes translated; the
// other texts are translated in the context of dialog's own class, as its own tr() would.
bool AskToCheckBeforeCopy(const QObject *dialog, const QString &title, int disk, int part);

#endif // COPYCHECKQUESTION_H
