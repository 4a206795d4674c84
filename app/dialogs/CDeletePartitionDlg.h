/*
 * Declares the dialog that gathers the delete and shred choices for one partition; it holds the
 * engine binding by raw pointer, the partition as a disk and record position, and a
 * RemovePartitionParam for the request.
 */
#ifndef CDELETEPARTITIONDLG_H
#define CDELETEPARTITIONDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include <QVector>

class CGetDiskInfo;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;

// Deletes one partition, optionally shredding its files first (3, 7 or 35 passes): queues
// OpAddRemove. Nothing is committed here.
class CDeletePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    CDeletePartitionDlg(CGetDiskInfo *binding, int diskIndex, int partIndex, QWidget *parent);
    ~CDeletePartitionDlg() override;

private slots:
    void updateUi();

public slots:
    void accept() override;
    void slotHelp();

private:
    QWidget *buildPage();
    void setShredGroupVisible(bool visible);

    CGetDiskInfo *m_binding;
    int m_diskIndex;
    int m_partIndex;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    // The braces value-initialise the struct, so a field that nothing sets later does not hold an
    // indeterminate value.
    RemovePartitionParam m_param{};

    QStackedWidget *m_stack = nullptr;
    QLabel *m_infoPicture = nullptr;
    QRadioButton *m_noShred = nullptr;
    QRadioButton *m_shred = nullptr;
    QSlider *m_level = nullptr;
    QList<QWidget *> m_shredGroup;
    QLabel *m_warningPicture = nullptr;
    QPushButton *m_helpButton = nullptr;
};

#endif // CDELETEPARTITIONDLG_H
