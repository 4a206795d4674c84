#ifndef CLONEPARTITIONDLG_H
#define CLONEPARTITIONDLG_H

#include "CheckProgress.h"
#include "EngineInterface.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVector>

class CCommFunction;
class CDiskBar;
class ClonePartitionCheckDIskPage;
class ClonePartitionSelpartitionPage;
class ClonePartitionSetpartitionType;
class copyPartThread;
class QLabel;
class QPushButton;
class QStackedWidget;

// Queues a copy of one partition into an unallocated region of any disk. Three steps on a
// stack: the check of the source's file system (a copy would carry its errors along), the
// choice of the region, and the copy's properties with a preview of the destination disk.
// Copy queues one operation; nothing is committed here.
//
// When the check finds errors the user may choose "Check", which leaves 1 as the message-box
// result of CCommFunction together with the source's positions (setCheckDiskNum/PartNum), so
// that the opener can start the check wizard.
class ClonePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    // Positions in the engine binding's cache: the disk, and the record on that disk.
    ClonePartitionDlg(int disk, int part, QWidget *parent = nullptr);
    ~ClonePartitionDlg() override;

public slots:
    void nextStep();
    void prevStep();
    void getSelectPartition(int disk, int part);
    void slotSelectDisk(int disk, int pos);
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarEnd();
    void slotUpdateProgressBarInit(long steps);
    void slotUpdateProgressBarAdd(long steps);
    void slotUpdateCHeckTextInfo(QByteArray text);
    void slotCheckResult(int result);
    void slotUpdataAttribute();
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void slotOpenHelp();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // True when some disk has an unallocated region at least as long as the source.
    bool hasRoomForCopy() const;
    void hideDisksWithoutSpace();
    void unmarkOtherDisks(int disk);
    void preparePropertiesPage();
    void setDefaultLabel();
    void buildPreviewRecords();
    void fillDriveLetterList();
    void fillPartitionClassList();
    void updatePreview();
    void copyPartition();
    // Positions the copy does not have read as an empty record.
    PartitionInfo sourceRecord() const { return m_diskPartList.value(m_srcDisk).value(m_srcPart); }
    PartitionInfo destinationRecord() const { return m_diskPartList.value(m_desDisk).value(m_desPart); }

    int m_srcDisk;
    int m_srcPart;
    int m_desDisk = 0;
    int m_desPart = 0;
    int m_diskCount = 0;
    QVector<int> m_partCountList;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    quint64 m_targetStart = 0;
    quint64 m_targetLength = 0;
    QString m_fileSystemText;
    QString m_classText;
    // The source's file-system type when the user last typed a label, 0 while none was typed.
    quint32 m_labelTypedFor = 0;
    QVector<QString> m_driveLetterList;
    QVector<QString> m_classList;
    QVector<PartitionInfo> m_previewRecords;
    CCommFunction *m_commFunction;

    CheckProgress m_progress;
    bool m_checkStarted = false;

    QStackedWidget *m_stack = nullptr;
    ClonePartitionCheckDIskPage *m_checkPage = nullptr;
    ClonePartitionSelpartitionPage *m_selectPage = nullptr;
    ClonePartitionSetpartitionType *m_propertiesPage = nullptr;
    QList<QLabel *> m_rowHolders;
    QList<CDiskBar *> m_diskBars;
    CDiskBar *m_previewBar = nullptr;
    copyPartThread *m_thread = nullptr;
    QPushButton *m_helpButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

#endif // CLONEPARTITIONDLG_H
