/*
 * Turns a plain call into a signal; directly connected slots run before it returns.
 */
#include "CPendActionNotifier.h"

CPendActionNotifier::CPendActionNotifier(QObject *parent)
    : QObject(parent)
{
}

void CPendActionNotifier::notifyPendActionChanged()
{
    emit sendPendActionChanged();
}
