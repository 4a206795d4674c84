#ifndef CDISKFINDPARTITION_H
#define CDISKFINDPARTITION_H

#include "EngineInterface.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWizard>

class CCommFunction;
class CDiskBar;
class CDiskWidget;
class CSearchProgressPage;
class ModelView;
class NotifySink;
class PageFullProgressWizard;
class PageProgressWizard;
class PageRecoveryModeWizard;
class PageSearchModeWizard;
class PageSelPartititon;
class PageStartWizard;
class QLabel;
class TableView;
class pageFinisWizard;
class pageFullSearch;
class pageReviewWizard;
class pageSelectDisk;
class progressRecoveryWizard;
class recoveryThread;

// Searches the disks for deleted partitions and recovers the one the user picks, at once: the
// recovery writes the disk itself, nothing is queued or committed.
//
// Two roads: automatic (one search of every disk's free space) and manual (a quick or complete
// search of one unallocated region picked on a bar). A search that finds nothing offers the
// next deeper one, then ends on the finish page with the texts for nothing found. A search that
// could not search everything (a disk whose table cannot be read) says why in a box, over the
// page its finds led to. The found partitions reach the GUI through the worker's sink, which
// keeps them; the result table shows them and the placement check refuses one that does not
// fit in a free region of its disk.
//
// next() is the page-change slot and hides QWizard::next(); code that means "go on" calls
// QWizard::next() explicitly.
class CDiskFindPartition : public QWizard
{
    Q_OBJECT
public:
    enum PageId {
        PageStart = 0,
        PageMode = 1,
        PageSelRegion = 2,
        PageSearchMode = 3,
        PageSearch = 4,
        PageOfferComplete = 5,
        PageSelFreeSpace = 6,
        PageReview = 7,
        PageFullProgress = 8,
        PageRecovery = 9,
        PageFinish = 10
    };
    // m_phase once the recovery starts: the worker then recovers instead of searching.
    static constexpr int RecoveryPhase = 9;

    // The two integers are not used; the openers pass values of their own.
    CDiskFindPartition(int diskNum, int partNum, QWidget *parent = nullptr);
    ~CDiskFindPartition() override;

    // Read by the worker and the pages.
    int getSearchDiskNum() const;
    int getSearchPartNum() const;
    int phase() const { return m_phase; }
    const PartitionInfo *recoverParts() const { return m_recoverParts; }
    int recoverCount() const { return m_recoverCount; }
    int recoveryMode() const { return m_recoveryMode; }
    void setRecoveryMode(int mode) { m_recoveryMode = mode; }
    int searchKind() const { return m_searchKind; }
    bool regionPageShown() const { return m_regionPageShown; }
    bool completeSearched() const { return m_completeSearched; }
    int foundCount() const;

    // Placement of the chosen find: 0 placeable (or nothing to check), -1 refused (the message
    // has been shown).
    int getRecoveryAfterParInfo();
    void showDisksWithFreeSpace();
    // The selected disk's records as they will be after the recovery.
    QVector<PartitionInfo> getRecoveryAfterParList();

    // Shared set-up of the two result tables.
    static void setUpResultTable(TableView *table);

public slots:
    void next();
    void slotOpenHelp();
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarInit(long total);
    void slotUpdateProgressBarAdd(long steps);
    void slotUpdateProgressBarEnd();
    void slotUpdateProcress();
    void slotRecoveryOk();
    void shouFailDialog(int code);
    void showSearchFailure(int code);
    void slotRestartMessageBox();
    void slotSelectDisk(int disk, int pos);
    void slotSetNextButton(int disk, int pos);
    void slotGetHasFindParInfo();
    void slotNext();

public:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void initializePage(int id) override;
    void cleanupPage(int id) override;

private:
    bool askExit();
    void settlePreviousRun();
    // A search page shown for a new search: the last finds gone from the table, the bar at 0.
    void prepareSearchPage(CSearchProgressPage *page);
    // The buttons and table of a running search on page, then the worker's run.
    void startSearch(CSearchProgressPage *page);
    void buildRecoverParts();
    void showRecoverDetails();
    void showReviewMaps();
    // The chosen find and its table, as both placement functions read them; false without one.
    bool chosenFind(PartitionInfo *found) const;
    // The disk number at the end of the search table's "Disk" text of the pressed row.
    int diskFromClickedText() const;
    // The first unallocated region of disk that holds [off, off+len); its position or -1, with
    // the last region examined in *regionOff / *regionLen.
    int regionHolding(int disk, qint64 off, qint64 len, qint64 *regionOff, qint64 *regionLen) const;
    void refreshPartCounts();
    void unmarkOtherDisks(int disk);
    void showErrorBox(const QString &message, const QString &detail);

    PageStartWizard *m_pageStart = nullptr;
    PageRecoveryModeWizard *m_pageMode = nullptr;
    PageSelPartititon *m_pageSelRegion = nullptr;
    PageSearchModeWizard *m_pageSearchMode = nullptr;
    PageProgressWizard *m_pageSearch = nullptr;
    pageFullSearch *m_pageOfferComplete = nullptr;
    pageSelectDisk *m_pageSelFreeSpace = nullptr;
    pageReviewWizard *m_pageReview = nullptr;
    PageFullProgressWizard *m_pageFullProgress = nullptr;
    progressRecoveryWizard *m_pageRecovery = nullptr;
    pageFinisWizard *m_pageFinish = nullptr;

    ModelView *m_model = nullptr;
    recoveryThread *m_thread = nullptr;
    NotifySink *m_sink = nullptr;
    QTimer m_timer;
    int m_totalNum = 0;
    double m_progressSum = 0.0;
    int m_lastPercent = 0;
    int m_paceValue = 0;

    int m_diskCount = 0;
    QVector<int> m_partCountList;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    int m_selDiskIndex = 0;
    int m_selPartIndex = 0;
    int m_findDiskIndex = 0;
    QList<QLabel *> m_selFrameList;
    QList<CDiskBar *> m_selBarList;
    QList<QLabel *> m_fullFrameList;
    QList<CDiskBar *> m_fullBarList;
    QVector<PartitionInfo> m_afterPartList;
    QVector<PartitionInfo> m_curDiskPartList;
    QVector<PartitionInfo> m_foundParts;
    QVector<QString> m_freeLetters;
    PartitionInfo *m_recoverParts = nullptr;
    int m_recoverCount = 0;
    CCommFunction *m_commFunction = nullptr;
    CDiskBar *m_beforeBar = nullptr;  // made for the review page after an automatic search
    CDiskBar *m_afterBar = nullptr;

    int m_recoveryMode = 0;
    int m_searchKind = 0;
    int m_phase = 0;
    bool m_isIdle = true;
    bool m_searchEnded = false;
    bool m_searchOnShow = true;
    bool m_completeSearched = false;
    bool m_regionPageShown = false;
    bool m_closing = false;
};

#endif // CDISKFINDPARTITION_H
