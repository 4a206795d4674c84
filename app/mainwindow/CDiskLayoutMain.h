#ifndef CDISKLAYOUTMAIN_H
#define CDISKLAYOUTMAIN_H

#include <QList>
#include <QVector>
#include <QWidget>

class CBottomInfoBar;
class CCommFunction;
class CDiskBar;
class CDiskInfoTableView;
class CDiskWidget;
class CLeftTreeWidget;
class QBoxLayout;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The main window's central widget: the operation panel on the left; the partition table, one
// partition bar per disk in a scroll area and the legend on the right; the information bar
// across the bottom. The bars are made once, one per disk found at construction, and only
// re-filled afterwards.
class CDiskLayoutMain : public QWidget
{
    Q_OBJECT
public:
    CDiskLayoutMain();
    ~CDiskLayoutMain() override;

    // Clears the selection marks of every bar but the chosen disk's; part is not read.
    void setFocusedDisk(int disk, int part);
    QVector<CDiskBar *> getDiskBarList() const { return m_diskBars; }
    // The scroll area of the partition bars; the main window sets its horizontal policy.
    QScrollArea *getScrollArea() const { return m_scrollArea; }

    QBoxLayout *rightColumnLayout() const;

public slots:
    void recvActionPanel(bool on);
    void recvActionLegend(bool on);
    void recvDiskLocation(bool top);
    void recvPartitionList(bool on);
    void recvDiskInformation(bool on);
    void reloadDiskBar();
    void setScrollAreaPos(int disk);

private:
    void buildLegend();
    void resizeBars(int width);

    CLeftTreeWidget *m_leftTree;
    CDiskInfoTableView *m_tableView;
    CBottomInfoBar *m_infoBar;
    QScrollArea *m_scrollArea;
    QFrame *m_barFrame;
    int m_diskCount = 0;
    QVector<int> m_partCountList;
    QVBoxLayout *m_mainLayout;
    QGridLayout *m_gridLayout;
    QHBoxLayout *m_infoBarLayout;
    QVBoxLayout *m_panelLayout;
    QVBoxLayout *m_rightLayout;
    QVBoxLayout *m_tableLayout;
    QHBoxLayout *m_legendLayout;
    QVBoxLayout *m_barLayout;
    QFrame *m_legendFrame;
    QFrame *m_rightFrame;
    QFrame *m_panelFrame;
    QFrame *m_tableFrame;
    QFrame *m_infoBarFrame;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
    CCommFunction *m_commFunction;
    int m_layoutWidth = 0;
    int m_windowHeight = 0;
    QVector<QLabel *> m_holderLabels;
    QVector<CDiskBar *> m_diskBars;
    QList<CDiskWidget *> m_barWidgets;
};

#endif // CDISKLAYOUTMAIN_H
