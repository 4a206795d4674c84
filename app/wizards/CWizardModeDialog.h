#ifndef CWIZARDMODEDIALOG_H
#define CWIZARDMODEDIALOG_H

#include "EngineInterface.h"

#include <QDialog>
#include <QPixmap>
#include <QVector>

class CCommFunction;
class QCommandLinkButton;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The window of wizard mode: one button per wizard, the picture of the wizard under the mouse,
// and "Expert Mode", which leaves for the main window. It opens each wizard modally on the
// stack and reads nothing back (except the copy wizard's request for a check).
class CWizardModeDialog : public QDialog
{
    Q_OBJECT
public:
    CWizardModeDialog();
    ~CWizardModeDialog() override;

    // True when any cached disk has an unallocated region; refreshes the copies first.
    bool hasUnallocatedSpace();

public slots:
    void openAllMode();
    void slotOpenResWizard();
    void slotOpenCreWizard();
    void slotOpenDelWizard();
    void slotOpenCpyWizard();
    void slotOpenRcvWizard();
    void slotOpenMerWizard();
    void slotOpenSplWizard();

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    // Where each wizard is run: on the stack with exec(), destroyed when exec() returns, through
    // CWindowOpener.
    void runWizardResizePartition();
    void runWizardCreatPartition();
    void runWizardDeletePartition();
    void runWizardCopyPartition();
    void runDiskFindPartition();
    void runPartitionCheckDialog(int disk, int part);

private:
    void takeCopies();
    void showPicture(const QPixmap &picture);
    // After the copy wizard, when it asked for a check of the partition it names.
    void runCheckAfterCopy();
    static void refuse(const QString &title, const QString &message, const QString &detail);

    QGridLayout *m_mainLayout;
    QGridLayout *m_lowerLayout;
    QVBoxLayout *m_buttonLayout;
    QHBoxLayout *m_pictureLayout;
    QHBoxLayout *m_topLayout;
    QLabel *m_pictureLabel;
    QPixmap m_currentPixmap;
    QPixmap m_deletePixmap;
    QPixmap m_createPixmap;
    QPixmap m_resizePixmap;
    QPixmap m_copyPixmap;
    QPixmap m_recoverPixmap;
    QPushButton *m_expertButton;
    QCommandLinkButton *m_deleteButton;
    QCommandLinkButton *m_createButton;
    QCommandLinkButton *m_resizeButton;
    QCommandLinkButton *m_copyButton;
    QCommandLinkButton *m_recoverButton;
    int m_diskCount = 0;
    QVector<int> m_partCountList;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    CCommFunction *m_commFunction;
};

#endif // CWIZARDMODEDIALOG_H
