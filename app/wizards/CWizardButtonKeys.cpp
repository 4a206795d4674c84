/*
 * Catches Return and Enter on a wizard's buttons and replays the press on the wizard itself, whose
 * key handling then decides. install() makes one filter and puts it on six standard buttons; other
 * keys and events pass through unchanged.
 */
#include "CWizardButtonKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWizard>

CWizardButtonKeys::CWizardButtonKeys(QWizard *wizard)
    : QObject(wizard)
    , m_wizard(wizard)
{
}

void CWizardButtonKeys::install(QWizard *wizard)
{
    // The wizard is the parent and deletes the filter, so no caller has to keep it.
    auto *filter = new CWizardButtonKeys(wizard);
    for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
                                        QWizard::FinishButton, QWizard::CancelButton, QWizard::HelpButton})
        wizard->button(which)->installEventFilter(filter);
}

bool CWizardButtonKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The release would click a button that the press left pressed; none is.
            if (event->type() == QEvent::KeyPress) {
                // sendEvent() delivers before it returns, so a copy on the stack lives long
                // enough.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                               ushort(key->count()));
                QCoreApplication::sendEvent(m_wizard, &copy);
            }
            // Press and release both stop here, so the focused button never sees these keys.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
