#ifndef CRESIZEPARTITIONDLG_H
#define CRESIZEPARTITIONDLG_H

#include "EngineInterface.h"

#include <QDialog>
#include <QPointer>
#include <QVector>

class CDiskBar;
class CDiskSpinBox;
class CDiskWidget;
class CGetDiskInfo;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

// Resizes or moves one partition inside the free space around it. The user drags the edit
// block or types four sizes; the preview bar shows the whole disk afterwards. "Resize" queues
// one resize request; nothing is committed here.
//
// All sizes are 512-byte sectors. The dialog keeps
//   region start + unallocated before + new length + unallocated after == region end
// after every change, whichever entry the change came from.
class CResizePartitionDlg : public QDialog
{
    Q_OBJECT
public:
    CResizePartitionDlg(CGetDiskInfo *diskInfo, int disk, int part, QWidget *parent = nullptr);
    ~CResizePartitionDlg() override;

    // Read by tests and by nothing else.
    qint64 regionStart() const { return m_regionStart; }
    qint64 regionEnd() const { return m_regionEnd; }
    qint64 oldLength() const { return m_oldLength; }
    qint64 newLength() const { return m_newLength; }
    qint64 unusedBefore() const { return m_unusedBefore; }
    qint64 unusedAfter() const { return m_unusedAfter; }
    qint64 usedSize() const { return m_usedSize; }
    qint64 minLength() const { return m_minLength; }
    CDiskBar *previewBar() const { return m_previewBar; }
    CDiskWidget *previewBlock() const { return m_previewBlock; }
    CDiskWidget *editBlock() const { return m_editBlock; }
    CDiskSpinBox *oldSizeBox() const { return m_oldSizeBox; }
    CDiskSpinBox *newSizeBox() const { return m_newSizeBox; }
    CDiskSpinBox *beforeBox() const { return m_beforeBox; }
    CDiskSpinBox *afterBox() const { return m_afterBox; }

public slots:
    void DiskSizeChanged(int id, qint64 start, qint64 length, qint64 used);
    void Applyed();
    void updataSize(qint64 size);
    void updataBeforeUnused(qint64 size);
    void updataAfterUnused(qint64 size);
    void accept() override;
    void soltUnitChanged(int index);
    void slotHelp();

private:
    void buildForm();
    void createSizeBoxes();
    void refreshEditBlock();
    void placeEditBlock();
    // The longest new length for that much room: no more than the engine lets it grow.
    qint64 largestLength(qint64 room) const;
    void applyUnusedRanges();
    void showUnusedValues();
    int stripWidth() const;

    CGetDiskInfo *m_diskInfo;
    int m_disk;
    int m_part;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    QVector<int> m_partCountList;
    PartitionInfo m_record{};

    qint64 m_regionStart = 0;
    qint64 m_regionEnd = 0;
    qint64 m_oldLength = 0;
    qint64 m_newLength = 0;
    qint64 m_unusedBefore = 0;
    qint64 m_unusedAfter = 0;
    qint64 m_usedSize = 0;
    qint64 m_minLength = 0;
    qint64 m_maxLength = 0;     // 0: the engine gave no limit
    bool m_isBoot = false;

    QStackedWidget *m_stack = nullptr;
    QFrame *m_frameDiskBar = nullptr;
    QFrame *m_frameDiskBar2 = nullptr;
    QLabel *m_beforeLabel = nullptr;
    QLabel *m_afterLabel = nullptr;
    QLabel *m_beforeUnusedLabel = nullptr;
    QLabel *m_afterUnusedLabel = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_helpButton = nullptr;

    CDiskBar *m_previewBar = nullptr;
    // The bar may delete and rebuild free blocks, never this one; the pointer guards anyway.
    QPointer<CDiskWidget> m_previewBlock;
    CDiskWidget *m_editBlock = nullptr;
    CDiskSpinBox *m_oldSizeBox = nullptr;
    CDiskSpinBox *m_newSizeBox = nullptr;
    CDiskSpinBox *m_beforeBox = nullptr;
    CDiskSpinBox *m_afterBox = nullptr;
};

#endif // CRESIZEPARTITIONDLG_H
