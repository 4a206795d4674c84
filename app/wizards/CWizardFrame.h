#ifndef CWIZARDFRAME_H
#define CWIZARDFRAME_H

#include "EngineInterface.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWizard>

class CCommFunction;
class CDiskBar;
class CDiskWidget;
class CWizardThread;
class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;
class QWizardPage;

// What the step-by-step wizards that change a disk (create, copy, delete, resize, recover)
// share: a fixed-size modern-style QWizard with one row of buttons (Help, Back, Next, Cancel),
// per-page button work in next() on currentIdChanged, one worker that queues and commits, two
// progress bars fed by the worker's sink, the restart question, the failure box and the exit
// question while choices would be lost.
//
// A wizard's constructor, in this order:
//   initFrame(tr("Create Partition Wizard"));   // button texts, Help/WinPE, title, icon, size
//   takeDiskCopies();                           // wizards with a selection page
//   ...create the pages (page->setParent(this) implied by setPage)...
//   createDiskBars();                           // wizards with a selection page; lay out
//                                               // diskBarHolders() on that page
//   setWorker(new creatThread(this));
//   setProgressBars(totalBar, currentBar);
//   setPage(0, ...), setPage(1, ...), ...
//   setPageRoles({selection, progress, finish, firstChoice, lastChoice});
//   setFrameTexts({exit question, exit detail, failure message, failure detail, logFailure});
//   ...the wizard's own connections...
//   connectFrame();                             // help, sink, worker, currentIdChanged, bars
//
// A wizard that is not modal (recovery) calls setModal(false) after initFrame(); one whose
// worker differs (recovery's recoveryThread) connects that worker itself and leaves m_worker
// unset.
//
// Note: next() here is the page-change slot; it hides QWizard::next(). Code that means "go to
// the next page" calls QWizard::next() explicitly.
class CWizardFrame : public QWizard
{
    Q_OBJECT
public:
    // Page ids with a role in the frame; -1 where a wizard has no such page. Pages from
    // firstChoice to lastChoice hold the user's unsaved choices (exit question on close).
    struct PageRoles {
        int selection = -1;
        int progress = -1;
        int finish = -1;
        int firstChoice = -1;
        int lastChoice = -1;
    };

    // Already translated by the wizard. failureDetail holds %1 for the reason phrase.
    struct FrameTexts {
        QString exitQuestion;
        QString exitDetail;
        QString failureMessage;
        QString failureDetail;
        bool logFailure = false;  // only the create wizard logs "strErrno..."
    };

    explicit CWizardFrame(QWidget *parent = nullptr);
    ~CWizardFrame() override;

    // The choice, for the wizard's pages and workers.
    int selectedDiskIndex() const { return m_selectDisk; }
    // The chosen record from the wizard's copy (a zeroed record when the selection is out of range).
    PartitionInfo selectedRecord() const;
    // Any record of the wizard's copy, zeroed when out of range.
    PartitionInfo recordAt(int disk, int record) const;
    // The wizard's copy of every disk's records, taken once when it opened.
    const QVector<QVector<PartitionInfo>> &diskRecords() const { return m_diskPartList; }
    CWizardThread *worker() const { return m_worker; }
    const QList<CDiskBar *> &diskBars() const { return m_diskBars; }
    const QList<QWidget *> &diskBarHolders() const { return m_diskBarHolders; }
    CDiskBar *selectedDiskBar() const;

    // "  Disk0  931.51 GB": caption of cached disk i.
    static QString diskCaption(int diskIndex);
    // The block that shows a record in a bar, or null: a free region of a cylinder or less has
    // no block, so blocks go by record index, not by position.
    static CDiskWidget *blockOfRecord(CDiskBar *bar, int record);
    // Takes the selection mark off the blocks of one bar.
    static void unmarkBlocks(CDiskBar *bar);
    // Every bar but the one of disk (an index into bars) loses its caption's focus look and
    // its marks: one disk at a time is chosen.
    static void clearOtherBars(const QList<CDiskBar *> &bars, int disk);
    // A selection page's holder label (575 x 78) with the bar of one disk's records inside:
    // captioned, not resizable. Returns the bar; its parent is the holder.
    static CDiskBar *selectionBar(int disk, const QVector<PartitionInfo> &records);
    // A picture of records for a review page: the wizards' bar width, disabled, no drag.
    static CDiskBar *reviewBar(QWidget *holder, const QString &caption, const QVector<PartitionInfo> &records,
                               int disk);
    // The look every wizard shares: one row of buttons (Help, Back, Next, Cancel), the modern
    // style, the program's icon, a fixed 633 x 449 and modal.
    static void applyLook(QWizard *wizard);
    // Header pictures: start, progress and finish pages take the watermark, the others the logo.
    static void setWatermark(QWizardPage *page);
    static void setLogo(QWizardPage *page);
    // A welcome page's texts: what the wizard does (wrapped), the advice to close other programs,
    // and at the foot the hint to press Next, gap pixels below the advice (as low as the page
    // allows while gap is negative). Texts come translated.
    static QVBoxLayout *welcomeLayout(const QString &purpose, const QString &advice, const QString &nextHint,
                                      int gap = -1);
    // A page's warning: the exclamation picture beside the text.
    static QHBoxLayout *warningRow(const QString &text);
    // A progress page of sample texts: the total and current bars (0 to 100) under their
    // captions, then the read-only details box under its caption. Texts come translated.
    static QVBoxLayout *progressLayout(const QString &totalCaption, const QString &currentCaption,
                                       const QString &detailsCaption);

    // Width of a wizard's partition bar and size of its holder.
    static constexpr int DiskBarWidth = 575;
    static constexpr int DiskBarHolderHeight = 78;

signals:
    void signalShowNext(int disk, int record);

public slots:
    void slotOpenHelp();
    // Page-change work (see class comment); runs after every page change, either way.
    virtual void next();
    // The slots connectFrame() connects are virtual, so that a wizard that does one of them
    // its own way overrides it and keeps the frame's connection.
    virtual void getSelectPartition(int disk, int record);
    virtual void slotSelectDisk(int disk, int pos);
    virtual void slotSetNextButton(int disk, int record);
    void slotUpdateProgressBar(long operation);
    void slotUpdateProgressBarInit(long total);
    virtual void slotUpdateProgressBarAdd(long steps);
    virtual void slotUpdateProgressBarEnd();
    virtual void slotRestartMessageBox();
    void shouFailDialog(int code);
    virtual void slotShowFinishPage();

public:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Construction helpers (class comment gives the order).
    void initFrame(const QString &windowTitle);
    void takeDiskCopies();
    // One holder label (575 x 78) per cached disk with that disk's bar inside: captioned,
    // loaded from the copies, not resizable. The selection page lays out the holders.
    void createDiskBars();
    void setWorker(CWizardThread *worker);
    void setProgressBars(QProgressBar *total, QProgressBar *current);
    void setPageRoles(const PageRoles &roles) { m_roles = roles; }
    void setFrameTexts(const FrameTexts &texts) { m_texts = texts; }
    void connectFrame();

    // Hooks for the wizard. onPageChanged runs at the end of next() for every page (the
    // create wizard emits its update signal for the format page here); on the progress page
    // it runs before the worker starts, so the request can be settled there.
    virtual void onPageChanged(int id) { Q_UNUSED(id); }
    virtual bool isChoicePage(int id) const;
    // The exit question; true when the user chose Exit.
    bool askExit();

    // The selected disk's bar shown on a later page: moved into area (and its layout, if
    // any) and disabled; back to its selection-page holder, enabled, reloaded and Next
    // enabled again.
    void moveDiskBarTo(QWidget *area);
    void returnDiskBarToSelection();

    // Sets both bars of the progress page.
    void setProgressValue(int percent);
    // Adds an engine step report to the sum and gives the percent it makes: -1 while there is
    // no count (before the engine's, or after the end reset it), 99 past the count, never 100.
    int addProgressSteps(long steps);

    // Geometry of cached disk i, with the usual values while no engine is bound.
    static qint64 cylinderOf(int disk);
    static qint64 trackOf(int disk);
    static qint64 bytesPerSectorOf(int disk);

    // The worker's outcome (finish page or failure box) that arrived while the restart
    // question was open waits for its answer: a restart under way lets it through, Cancel or
    // a failed restart closes the wizard and drops it. Dropped also refuses later outcomes.
    enum class HeldOutcome { None, Finish, Fail, Dropped };
    // True when the outcome was held or dropped rather than shown.
    bool holdOutcome(HeldOutcome outcome, int code = 0);
    void releaseHeldOutcome();

    CCommFunction *m_commFunction = nullptr;
    CWizardThread *m_worker = nullptr;
    int m_progressTotal = 0;
    double m_progressSum = 0.0;
    bool m_closing = false;
    bool m_restartQuestionOpen = false;
    HeldOutcome m_heldOutcome = HeldOutcome::None;
    int m_heldCode = 0;

    int m_diskCount = 0;
    QVector<QVector<PartitionInfo>> m_diskPartList;
    int m_selectDisk = 0;
    int m_selectPart = 0;
    QList<CDiskBar *> m_diskBars;
    QList<QWidget *> m_diskBarHolders;

    QProgressBar *m_totalProgressBar = nullptr;
    QProgressBar *m_currentProgressBar = nullptr;

    PageRoles m_roles;
    FrameTexts m_texts;
};

#endif // CWIZARDFRAME_H
