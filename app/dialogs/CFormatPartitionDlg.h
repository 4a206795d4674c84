#ifndef CFORMATPARTITIONDLG_H
#define CFORMATPARTITIONDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include "ClusterSizeChoice.h"
#include <QStringList>

class CDiskBar;
class CDiskWidget;
class CGetDiskInfo;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Queues the formatting of one partition: a file system the engine can put on a partition of
// its size, a cluster size the engine allows for it, and a label. The disk's bar above the
// choices shows the partition as it will look.
class CFormatPartitionDlg : public QDialog
{
    Q_OBJECT
public:
    // diskIndex / partIndex are positions in the binding's cache, not engine numbers.
    CFormatPartitionDlg(CGetDiskInfo *diskInfo, int diskIndex, int partIndex, QWidget *parent = nullptr);
    ~CFormatPartitionDlg() override;

public slots:
    void updataAttribute();
    void updataCluster();
    void accept() override;
    void slotHelp();

private:
    // The working copy as the preview block holds it.
    PartitionInfo previewRecord() const;
    void buildForm();
    void queryClusters(quint32 systemId);
    void fillClusterChoice();
    void showPreview(const PartitionInfo &record);

    CGetDiskInfo *m_diskInfo;
    int m_diskIndex;
    int m_partIndex;
    bool m_hasRecord = false;
    PartitionInfo m_preview;
    quint64 m_length = 0;
    ClusterSizeChoice m_cluster;
    int m_lastResult = 0;
    FormatPartitionParam m_param;

    // Texts for the log of accept().
    QString m_fsText;
    QString m_labelText;

    QStackedWidget *m_stack = nullptr;
    QFrame *m_frameDiskBar = nullptr;
    CDiskBar *m_diskBar = nullptr;
    CDiskWidget *m_block = nullptr;  // owned by the bar
    QComboBox *m_comboBoxFileType = nullptr;
    QLineEdit *m_lineEditVolume = nullptr;
    QComboBox *m_comboBoxCluster = nullptr;
    QPushButton *m_pushButtonOk = nullptr;
    QPushButton *m_pushButtonHelp = nullptr;
    QPushButton *m_pushButtonCancel = nullptr;
};

#endif // CFORMATPARTITIONDLG_H
