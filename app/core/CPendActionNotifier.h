#ifndef CPENDACTIONNOTIFIER_H
#define CPENDACTIONNOTIFIER_H

#include <QObject>

// The engine binding sits below the windows, so it cannot call the operation tree panel
// itself. After every reload that follows a change of the queue it emits
// sendPendActionChanged here; the main window connects that to
// CLeftTreeWidget::notifyPendActionChanged with Qt::DirectConnection, so the panel raises its
// own signals on the thread that changed the queue, and those reach the GUI queued.
class CPendActionNotifier : public QObject
{
    Q_OBJECT
public:
    explicit CPendActionNotifier(QObject *parent = nullptr);

    void notifyPendActionChanged();

signals:
    void sendPendActionChanged();
};

#endif // CPENDACTIONNOTIFIER_H
