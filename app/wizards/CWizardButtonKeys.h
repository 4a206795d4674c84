#ifndef CWIZARDBUTTONKEYS_H
#define CWIZARDBUTTONKEYS_H

#include <QObject>

class QWizard;

// A wizard's buttons are auto-default push buttons: Return or keypad Enter on the focused one
// would click it (Cancel on a selection page, "Finish" on the last page) before the wizard's
// own key rule is asked. This filter sits on the wizard's buttons and hands those two keys to
// the wizard instead, so the rule holds wherever the focus is.
class CWizardButtonKeys : public QObject
{
    Q_OBJECT
public:
    // Installs itself on every button the wizard shows; owned by the wizard.
    static void install(QWizard *wizard);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit CWizardButtonKeys(QWizard *wizard);

    QWizard *m_wizard;
};

#endif // CWIZARDBUTTONKEYS_H
