#ifndef CLEFTTREEWIDGET_H
#define CLEFTTREEWIDGET_H

#include "EngineInterface.h"

#include <QTreeWidget>
#include <QVector>

#include <array>
#include <cstdint>

class CCommFunction;

// The operation panel at the left of the main window: "Operation" lists what the engine allows
// on the current selection (a click opens that operation's dialog), "Operation List" mirrors
// the engine's queue of pending operations. One instance, reached through instance().
//
// Every queue change ends in notifyPendActionChanged(), possibly on a worker thread; the panel
// only emits there, and the main window's slots run queued on the GUI thread.
class CLeftTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // The entries of "Operation", in display order.
    enum Entry {
        ResizeEntry,
        CreateEntry,
        DeleteEntry,
        FormatEntry,
        CopyEntry,
        DeleteAllEntry,
        DiskCopyEntry,
        RecoveryEntry,
        ExploreEntry,
        LabelEntry,
        DriveLetterEntry,
        ConvertEntry,
        SetActiveEntry,
        CheckEntry,
        HideEntry,
        EntryCount
    };

    // The queue never holds more than this many operations.
    static const int MaxPendActions = 20;

    static CLeftTreeWidget *instance();

    CLeftTreeWidget();
    ~CLeftTreeWidget() override;

    // id 0 "Delete all partitions", 1 "Disk copy"; other ids only store the indices.
    void showhideTreeOpDisk(int32_t id, bool show, int32_t disk, int32_t part);
    // kind 0: the partition entries; kind 1: the disk entries and "Recovery".
    void hideAllTreeOp(int kind);
    void notifyPendActionChanged();
    // Rebuilds "Operation List" from the first n operations of the engine's queue.
    void addPendAction(int n);

    int diskIndex() const { return m_diskIndex; }
    int partIndex() const { return m_partIndex; }
    int pendActionCount() const { return m_pendActionCount; }
    bool isHide() const { return m_isHide; }
    QTreeWidgetItem *operationGroup() const { return m_operationGroup; }
    QTreeWidgetItem *pendActionGroup() const { return m_pendActionGroup; }
    QTreeWidgetItem *entryItem(Entry entry) const { return m_entries[entry]; }
    // The entry that stands for an ActionFlag bit number; null for ids without one.
    QTreeWidgetItem *partitionEntry(int32_t id) const;

signals:
    void sendIsApply();
    void sendToModel();
    void signalHiddenToolbar();
    void sendToApply();

public slots:
    void showhideTreeOppartition(int32_t id, bool show, int32_t disk, int32_t part, int32_t hideState, bool isHide);
    void openDialog(QTreeWidgetItem *item, int column);

private:
    // The window every dialog of the panel belongs to: the main window once the panel sits in it.
    QWidget *dialogParent() const;

    // One member per window the panel opens. Each builds its window on the stack, runs exec once
    // and destroys it; the result travels back through CCommFunction's message-box result. Each
    // goes through CWindowOpener.
    void runResizeDialog(int disk, int part);
    void runCreateDialog(int disk, int part);
    void runDeleteDialog(int disk, int part);
    void runFormatDialog(int disk, int part);
    void runCloneDialog(int disk, int part);
    void runCheckDialog(int disk, int part, QWidget *parent);
    void runDeleteAllWizard(int disk, int part);
    void runDiskCopyWizard(int disk);
    void runExploreDialog(int disk, int part);
    void runLabelDialog(int disk, int part);
    void runDriveLetterDialog(int disk, int part);
    int runConvertDialog(int disk, int part);  // 1 when the conversion was queued
    void runSetActiveDialog(int disk, int part, bool canSetActive);
    void runHideDialog(int disk, int part, bool hide);

    void applyCheck();
    bool systemVolumeAllows(const QString &title, const QString &warning, const QString &action);
    bool systemDiskAllows();
    bool freeSpaceAllows();
    bool diskSizeAllows();
    bool pendingGateAllows();
    void refreshPartList();
    const PartitionInfo *selectedRecord() const;

    CCommFunction *m_commFunction;
    int m_diskIndex = 0;
    int m_partIndex = 0;
    int m_pendActionCount = 0;
    int m_diskCount = 0;
    bool m_isHide = false;
    QTreeWidgetItem *m_operationGroup;
    QTreeWidgetItem *m_pendActionGroup;
    std::array<QTreeWidgetItem *, EntryCount> m_entries{};
    std::array<QTreeWidgetItem *, MaxPendActions> m_pendActionItems{};
    QVector<int> m_partCountList;
    QVector<QVector<PartitionInfo>> m_diskPartList;
};

#endif // CLEFTTREEWIDGET_H
