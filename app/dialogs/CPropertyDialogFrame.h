#ifndef CPROPERTYDIALOGFRAME_H
#define CPROPERTYDIALOGFRAME_H

#include "EngineInterface.h"

#include <QDialog>
#include <QVector>

class QLayout;
class QKeyEvent;
class QLabel;
class QPushButton;

// What the small partition property dialogs share (drive letter, volume label, hide/unhide,
// set active, convert): a copy of the cached records taken once, the header row, the
// separator, the button row, the key handling, the pending-limit question and the failure box.
// It declares no slots of its own, so each dialog's meta-object holds exactly its own
// slotSure() and slotHelp().
class CPropertyDialogFrame : public QDialog
{
public:
    CPropertyDialogFrame(int diskIndex, int partIndex, QWidget *parent);
    ~CPropertyDialogFrame() override;

    int diskIndex() const { return m_diskIndex; }
    int partIndex() const { return m_partIndex; }

    // False when the positions name no record of the copy (the dialog then queues nothing).
    bool hasRecord() const;
    // The record at [diskIndex][partIndex] of the copy; a zeroed record when there is none.
    PartitionInfo record() const;

    // Asks to apply the queue when it is full; true when it is (the caller then rejects).
    bool pendingLimitReached();
    // The failure box of a refused queue call: detail carries %1 for the reason phrase, which
    // is the code's own (GetErrorText) unless the dialog knows a closer one.
    void showFailure(int rc, const QString &message, const QString &detail, const QString &reason = QString());

protected:
    // Escape does not close the dialog and Enter in an editor presses no default button:
    // no key press reaches QDialog's own handling.
    void keyPressEvent(QKeyEvent *event) override;

    // Lays out, top to bottom: the header row, the dialog's body (with its own spacing), the
    // separator and the button row, in a 12-pixel font; Cancel closes the dialog and Help is
    // hidden in WinPE mode.
    // The texts come translated in the dialog's own class context.
    void buildFrame(const QString &heading, QLayout *body, const QString &okText, const QString &helpText,
                    const QString &cancelText);

    // Shared checks before the queue call: false when the dialog must end without queueing
    // (the queue is full or the positions name no record); the dialog is then rejected.
    bool mayQueue();

    QLabel *m_iconLabel = nullptr;
    QLabel *m_headingLabel = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;

private:
    int m_diskIndex;
    int m_partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
};

#endif // CPROPERTYDIALOGFRAME_H
