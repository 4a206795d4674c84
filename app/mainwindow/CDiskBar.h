#ifndef CDISKBAR_H
#define CDISKBAR_H

#include "EngineInterface.h"

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QVector>

class CDiskBarLabel;
class CDiskWidget;
class CGetDiskInfo;

// One disk drawn as a row of partition blocks under a caption. In engine mode (the main
// window's disk map) a finished drag is queued in the engine as a move or resize; in staging
// mode (dialogs and wizards) it only fills the gaps it left with free blocks, and the dialog
// reads the block's values itself.
class CDiskBar : public QFrame
{
    Q_OBJECT
public:
    explicit CDiskBar(QWidget *parent = nullptr);
    ~CDiskBar() override;

    void setLabelText(const QString &text);
    void setDisk(int disk, QVector<PartitionInfo> records);
    // The wizards pass the records first.
    void setDisk(QVector<PartitionInfo> records, int disk) { setDisk(disk, std::move(records)); }
    void setResizable(bool resizable);
    void setEditable(bool editable);
    bool setApplyToEngine(bool on);
    void addWidget(CDiskWidget *w, int pos = -1);
    double computeScale();
    void layoutWidgets();
    bool RaiseAction(CDiskWidget *w);

    int disk() const { return m_disk; }
    double scale() const { return m_scale; }
    qint64 totalSectors() const { return m_totalSectors; }
    qint64 firstSector() const { return m_firstSector; }
    qint64 cylinder() const { return m_cylinder; }
    bool isEditable() const { return m_editable; }
    bool applyToEngine() const { return m_applyToEngine; }
    CDiskWidget *focusedWidget() const { return m_focused; }
    CDiskWidget *prevBlock() const { return m_prevBlock; }
    CDiskWidget *nextBlock() const { return m_nextBlock; }

    CDiskBarLabel *m_label;
    QList<CDiskWidget *> m_widgets;

signals:
    void FocusWidget(int disk, int pos);
    void RClickedWidget(int disk, QPoint globalPos);
    void RClickedBarLabel(int disk, QPoint globalPos);

public slots:
    void WidgetFocused(int id);
    void WidgetRClicked(int id);
    void WidgetChanged(int id, qint64 start, qint64 length, qint64 used);
    void WidgetApply(int id, qint64 start, qint64 length, qint64 used);
    void WidgetFocusedIndex(int disk, int pos);
    void UpdateDisk();
    void BarLabelFocused(int disk);
    void BarLabelRClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void connectWidget(CDiskWidget *w);
    CDiskWidget *makeFreeBlock(qint64 start, qint64 end);
    void rebuildFromCache();

    CDiskWidget *m_focused = nullptr;
    CDiskWidget *m_prevBlock = nullptr;
    CDiskWidget *m_nextBlock = nullptr;
    qint64 m_totalSectors = 0;
    qint64 m_firstSector = 63;
    // Where the last record ends. The records need not start at sector 0, so the sum of
    // their lengths falls short of the disk's (or the region's) end by the first start.
    qint64 m_endSector = 0;
    double m_scale = 0;
    CGetDiskInfo *m_diskInfo = nullptr;
    int m_disk = -1;
    bool m_applyToEngine = false;
    bool m_editable = true;
    qint64 m_cylinder = 16065;
    int m_recordCount = 0;
};

#endif // CDISKBAR_H
