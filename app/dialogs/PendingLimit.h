#ifndef PENDINGLIMIT_H
#define PENDINGLIMIT_H

class CGetDiskInfo;
class QObject;

// When binding holds as many pending operations as the engine takes, asks the user to apply
// them first and returns true: the caller then queues nothing and ends. The question's texts
// are translated in the context of dialog's own class, as its own tr() would.
bool PendingLimitReached(CGetDiskInfo *binding, const QObject *dialog);

#endif // PENDINGLIMIT_H
