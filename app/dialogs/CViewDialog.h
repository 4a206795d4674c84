#ifndef CVIEWDIALOG_H
#define CVIEWDIALOG_H

#include "EngineInterface.h"

#include <QModelIndex>
#include <QString>
#include <QVector>
#include <QWizardPage>

class DriveRoot;
class VolumeTreeModel;
class QLabel;
class QTreeView;

// Byte count as the details pane shows it: "512Bytes", "1.0 KB", "1.0 MB", "1.0 GB".
QString FileSizeText(qint64 bytes);

// The one page of the explore dialog: the partition's folders and files on the left, the
// details of the partition or of the clicked item on the right.
class CViewDialog : public QWizardPage
{
    Q_OBJECT
public:
    CViewDialog(int diskIndex, int partIndex);
    ~CViewDialog() override;

signals:
    void sendSignal();

public slots:
    void GetFilePath(const QModelIndex &index);

private:
    int m_diskIndex;
    int m_partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    DriveRoot *m_driveRoot;
    VolumeTreeModel *m_model;
    QTreeView *m_treeView;
    QLabel *m_iconLabel;
    QLabel *m_pathLabel;
    QLabel *m_secondLabel;
    QLabel *m_thirdLabel;
    QLabel *m_modifiedLabel;
    QLabel *m_accessedLabel;
    QLabel *m_sizeLabel;
    QLabel *m_messageLabel;
};

#endif // CVIEWDIALOG_H
