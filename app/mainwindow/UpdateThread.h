#ifndef UPDATETHREAD_H
#define UPDATETHREAD_H

#include <QThread>

// Runs the updater program and waits for it. The main window keeps one but never starts it:
// the update check goes through the update library.
class UpdateThread : public QThread
{
    Q_OBJECT
public:
    UpdateThread();

protected:
    void run() override;
};

#endif // UPDATETHREAD_H
