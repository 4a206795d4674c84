#ifndef CDISKCOPY_H
#define CDISKCOPY_H

#include <QList>
#include <QWizard>

class CDiskBar;
class CDiskCopyDialog;
class CPartitionCheckAll;

// Queues the copy of a whole disk onto another disk at least as large. The file systems of the
// source's partitions are checked first (page 0), since a copy would carry their errors along;
// then the user picks the destination (page 1) and "Copy" queues one operation.
//
// When a check finds errors the user may choose "Check", which leaves 1 as the message-box
// result of CCommFunction, with the disk and record to check (getCheckDiskNum/getCheckPartNum).
class CDiskCopy : public QWizard
{
    Q_OBJECT
public:
    // srcDiskIndex: the source disk's position in the engine binding's cache.
    explicit CDiskCopy(int srcDiskIndex, QWidget *parent = nullptr);
    ~CDiskCopy() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void initializePage(int id) override;

public slots:
    void slotOpenHelp();
    void slotSelectDisk(int disk, int pos);
    void closeEvent(QCloseEvent *event) override;
    void slotMessageBox(int index);
    void slotCheckFinish();
    void slotAccept(int which);

private:
    bool sourceKnown() const;
    int m_SrcDiskIndex;
    int m_DesDiskIndex = 0;
    int m_diskCount = 0;
    QList<CDiskBar *> m_diskBars;
    CPartitionCheckAll *m_checkPage = nullptr;
    CDiskCopyDialog *m_copyPage = nullptr;
    bool m_checkStarted = false;
};

#endif // CDISKCOPY_H
