/*
 * Fills a tree with a fixed set of command entries, shows or hides them for the current selection,
 * and turns a click on one into a dialog. The two showhide methods store the disk and partition
 * indices, and openDialog later acts on those stored values, so they must be called before a click
 * can mean anything. Some operations first pass a check that takes a fresh snapshot from the
 * engine through G_PVL and may ask the user or refuse. The dialogs run through CWindowOpener and
 * leave their answer in CCommFunction, where applyCheck turns a request to apply into the
 * sendToApply signal. The pending list is separate from this path and is rebuilt from the engine
 * by addPendAction.
 */
#include "CLeftTreeWidget.h"

#include "CChangeDriverDialog.h"
#include "CChangeLetterDialog.h"
#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CConvertTypeDialog.h"
#include "CCreatePartitionDlg.h"
#include "CDeletePartitionDlg.h"
#include "CDiskCopy.h"
#include "CDiskDeleteAllPartition.h"
#include "CDiskWidget.h"  // before CResizePartitionDlg.h: its QPointer members need the full type
#include "CErrorDialog.h"
#include "CExploreFileDialog.h"
#include "CFormatPartitionDlg.h"
#include "CGetDiskInfo.h"
#include "CHidePartitionDialog.h"
#include "CLogInfo.h"
#include "ClonePartitionDlg.h"
#include "CPartitionCheckDialog.h"
#include "CResizePartitionDlg.h"
#include "CWindowOpener.h"
#include "Globals.h"
#include "PictureBrush.h"
#include "SetActiveDialog.h"

#include <QBrush>
#include <QHeaderView>
#include <QPalette>
#include <QPixmap>
#include <QScopeGuard>

namespace {

const char *const kEntryIcon = ":/images/icon_disk16.png";

// Row i of the table describes Entry value i: the constructor copies texts by index and openDialog
// switches on the same index. The enum and the table must therefore change together. A forgotten
// last row still compiles and leaves a null text and id 0.
struct EntrySpec {
    // Read through QLatin1String, so it has to stay Latin-1.
    const char *text;
    int partitionId;  // ActionFlag bit number, -1 for the disk entries and "Recovery"
};

// In display order; the group and entry texts are shown as they stand.
const EntrySpec kEntries[CLeftTreeWidget::EntryCount] = {
    {"Resize Partition", 1},
    {"Create Partition", 3},
    {"Delete Partition", 2},
    {"Format Partition", 8},
    {"Copy Partition", 11},
    {"Delete all partitions", -1},
    {"Disk copy", -1},
    {"Recovery", -1},
    {"Explore", 12},
    {"Change Label", 13},
    {"Change Drive Letter", 14},
    {"Convert", 15},
    {"Set Active", 4},
    {"Check Partition", 18},
    {"Hide", 6},
};

// Splits the entries into the two sets hideAllTreeOp works on. These three are the rows with
// partitionId -1, so a new disk entry has to be added here as well as in the table.
bool isDiskEntry(int entry)
{
    return entry == CLeftTreeWidget::DeleteAllEntry || entry == CLeftTreeWidget::DiskCopyEntry
        || entry == CLeftTreeWidget::RecoveryEntry;
}

} // namespace

CLeftTreeWidget *CLeftTreeWidget::instance()
{
    // Built on the first call and kept for the life of the program unless a parent widget deletes
    // it. As it is a widget, the first call has to come after the QApplication exists and on the
    // GUI thread.
    static CLeftTreeWidget *panel = new CLeftTreeWidget;
    return panel;
}

CLeftTreeWidget::CLeftTreeWidget()
    : QTreeWidget(nullptr)
    , m_commFunction(CCommFunction::instance())
{
    // Queued connections look argument types up by name, and showhideTreeOppartition spells its
    // parameters as int32_t, so that name is registered.
    qRegisterMetaType<int32_t>("int32_t");

    setColumnCount(1);
    setHeaderLabel(tr("Assignment"));

    QHeaderView *head = header();
    head->setAutoFillBackground(true);
    QPalette pal;
    // The same picture goes into three background roles, so the header shows it whichever of them
    // the style paints from.
    const QBrush back = PictureBrush(QStringLiteral(":/images/BotInfoBarBack.PNG"));
    pal.setBrush(QPalette::All, QPalette::Window, back);
    pal.setBrush(QPalette::All, QPalette::Base, back);
    pal.setBrush(QPalette::All, QPalette::Button, back);
    head->setPalette(pal);
    head->setSectionsMovable(false);
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setFixedHeight(22);
    QFont bold = head->font();
    bold.setWeight(75);
    head->setFont(bold);

    setAllColumnsShowFocus(false);
    setItemsExpandable(true);
    setUniformRowHeights(true);
    // Clicking a command must not take the keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::NoFrame);

    m_operationGroup = new QTreeWidgetItem(QStringList(QStringLiteral("Operation")));
    m_operationGroup->setIcon(0, QIcon(QStringLiteral(":/images/icon_setting.png")));
    m_operationGroup->setSizeHint(0, QSize(150, 18));
    for (int i = 0; i < EntryCount; ++i) {
        // Passing the group as parent appends the item, so the children stand in Entry order. The
        // group owns them, and m_entries only keeps pointers for lookup.
        QTreeWidgetItem *entry = new QTreeWidgetItem(m_operationGroup, QStringList(QLatin1String(kEntries[i].text)));
        entry->setIcon(0, QIcon(QLatin1String(kEntryIcon)));
        entry->setDisabled(false);
        m_entries[i] = entry;
    }

    m_pendActionGroup = new QTreeWidgetItem(QStringList(QStringLiteral("Operation List")));
    m_pendActionGroup->setIcon(0, QIcon(QStringLiteral(":/images/icon_account.png")));
    m_pendActionGroup->setSizeHint(0, QSize(150, 18));

    // The tree takes ownership of both groups here, and of the entries through them. Expanding has
    // to follow the insertion, because an item outside a tree has no view to keep that state.
    insertTopLevelItem(0, m_operationGroup);
    insertTopLevelItem(1, m_pendActionGroup);
    m_operationGroup->setExpanded(true);
    m_pendActionGroup->setExpanded(true);
    // An item outside a tree keeps no hidden flag, so the entries are hidden once inserted.
    for (QTreeWidgetItem *entry : m_entries)
        entry->setHidden(true);

    setStyleSheet(QStringLiteral("background-image:url(:/images/BotInfoBarBack.PNG)"));
    setIconSize(QSize(30, 30));
    setFont(QFont());
    setFixedWidth(213);

    connect(this, &QTreeWidget::itemClicked, this, &CLeftTreeWidget::openDialog);
}

CLeftTreeWidget::~CLeftTreeWidget() = default;

QTreeWidgetItem *CLeftTreeWidget::partitionEntry(int32_t id) const
{
    // Searches the table, not the tree: id 8 matches row 3, so the Format Partition item is
    // returned.
    for (int i = 0; i < EntryCount; ++i)
        if (kEntries[i].partitionId == id)
            return m_entries[i];
    return nullptr;
}

void CLeftTreeWidget::showhideTreeOppartition(int32_t id, bool show, int32_t disk, int32_t part, int32_t hideState,
                                              bool isHide)
{
    // Stored before the id is looked up, so even a call with an id that has no entry moves the
    // selection openDialog will use.
    m_diskIndex = disk;
    m_partIndex = part;
    QTreeWidgetItem *entry = partitionEntry(id);
    if (!entry)
        return;

    if (show) {
        // One entry serves both directions. Its text follows hideState, while the direction given
        // to the dialog follows isHide, so callers have to pass a matching pair. A hideState other
        // than 0 or 1 keeps the current text.
        if (entry == m_entries[HideEntry]) {
            m_isHide = isHide;
            if (hideState == 0)
                entry->setText(0, tr("Hide"));
            else if (hideState == 1)
                entry->setText(0, tr("Unhide"));
        }
        entry->setHidden(false);
    } else {
        entry->setHidden(true);
        if (entry == m_entries[HideEntry])
            entry->setText(0, tr("Hide"));
    }
}

void CLeftTreeWidget::showhideTreeOpDisk(int32_t id, bool show, int32_t disk, int32_t part)
{
    // These are the same two members showhideTreeOppartition writes. The last call to either
    // method decides what a click acts on.
    m_diskIndex = disk;
    m_partIndex = part;
    QTreeWidgetItem *entry = nullptr;
    if (id == 0)
        entry = m_entries[DeleteAllEntry];
    else if (id == 1)
        entry = m_entries[DiskCopyEntry];
    if (entry)
        entry->setHidden(!show);
}

void CLeftTreeWidget::hideAllTreeOp(int kind)
{
    // Only hides: entries come back through the showhide methods, and the stored indices stay as
    // they are. A kind other than 0 or 1 changes nothing.
    for (int i = 0; i < EntryCount; ++i) {
        if ((kind == 0 && !isDiskEntry(i)) || (kind == 1 && isDiskEntry(i)))
            m_entries[i]->setHidden(true);
    }
}

void CLeftTreeWidget::notifyPendActionChanged()
{
    // The list and the count stay as they were until addPendAction runs.
    emit sendIsApply();
    emit signalHiddenToolbar();
}

void CLeftTreeWidget::addPendAction(int n)
{
    // Every entry goes, not only the ones counted: the list must not keep stale operations
    // whatever the count said last time.
    qDeleteAll(m_pendActionGroup->takeChildren());
    // The items these pointers referred to have just been deleted.
    m_pendActionItems.fill(nullptr);

    // A negative count is treated as an empty queue.
    n = qMax(n, 0);
    for (int i = 0; i < n; ++i) {
        QString text;
        // Without an engine the row is still added, with an empty text.
        if (G_PVL)
            G_PVL->getPendActionText(i, &text);
        QTreeWidgetItem *item = new QTreeWidgetItem(m_pendActionGroup, QStringList(text));
        item->setIcon(0, QIcon(QLatin1String(kEntryIcon)));
        item->setToolTip(0, text);
        // The array has MaxPendActions slots, but the tree takes every row. With n = 22, rows 20
        // and 21 are shown and simply have no pointer here.
        if (i < MaxPendActions)
            m_pendActionItems[i] = item;
    }
    m_pendActionCount = n;
    G_LogInfo.info(QStringLiteral("CLeftTreeWidget::addPendAction() [PendActionCount] %1").arg(n));
}

QWidget *CLeftTreeWidget::dialogParent() const
{
    QWidget *top = window();
    // window() returns the panel itself while it has no parent window. The dialogs then get no
    // parent instead of belonging to the panel.
    return top == this ? nullptr : top;
}

void CLeftTreeWidget::applyCheck()
{
    if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgApply) {
        // Reset before the signal, because a directly connected slot runs inside the emit and a
        // remaining MsgApply would trigger another apply at the next check. Other results are left
        // for their own readers.
        m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
        emit sendToApply();
    }
}

void CLeftTreeWidget::openDialog(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column);
    // The panel holds commands, not a choice: once the window an entry opened is gone (or a click
    // opened none), no entry stays marked.
    const auto unmark = qScopeGuard([this] {
        clearSelection();
        setCurrentItem(nullptr);
    });
    // itemClicked also fires for the two groups and for the rows of the pending list. The groups
    // have no parent and the rows have the other group, so only the command entries get past this
    // test.
    if (!item || item->isDisabled() || item->parent() != m_operationGroup)
        return;
    int entry = 0;
    while (entry < EntryCount && m_entries[entry] != item)
        ++entry;
    // Copies, because exec runs an event loop in which the members can be reassigned. The check
    // offered after a copy then still concerns the partition the copy was opened for.
    const int disk = m_diskIndex;
    const int part = m_partIndex;

    switch (entry) {
    case ResizeEntry:
        runResizeDialog(disk, part);
        applyCheck();
        break;
    case CreateEntry:
        runCreateDialog(disk, part);
        applyCheck();
        break;
    case DeleteEntry:
        // A refusal leaves the switch before the dialog and before applyCheck, so nothing is
        // opened or applied.
        if (!systemVolumeAllows(tr("Delete Partition"),
                                tr("You are about to delete system volume%1;your computer may no longer boot or work properly."),
                                tr("Delete")))
            break;
        runDeleteDialog(disk, part);
        applyCheck();
        break;
    case FormatEntry:
        if (!systemVolumeAllows(tr("Format Partition"),
                                tr("You are about to format system volume%1;your computer may no longer boot or work properly."),
                                tr("Format")))
            break;
        runFormatDialog(disk, part);
        applyCheck();
        break;
    case CopyEntry:
        if (!freeSpaceAllows())
            break;
        runCloneDialog(disk, part);
        // The copy dialog can ask for a partition check instead of an apply. The answer is cleared
        // first so that it is not acted on a second time.
        if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgCheck) {
            m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
            runCheckDialog(disk, part, dialogParent());
        } else {
            applyCheck();
        }
        break;
    case DeleteAllEntry:
        if (!systemDiskAllows())
            break;
        runDeleteAllWizard(disk, part);
        applyCheck();
        break;
    case DiskCopyEntry:
        if (!diskSizeAllows())
            break;
        runDiskCopyWizard(disk);
        // The partition to check is read from CCommFunction, not from the clicked indices, and the
        // check window gets no parent, like the wizard before it. applyCheck follows in either
        // case and does nothing unless the result is MsgApply by then.
        if (m_commFunction->getMsgBoxResult() == CCommFunction::MsgCheck) {
            m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
            runCheckDialog(m_commFunction->getCheckDiskNum(), m_commFunction->getCheckPartNum(), nullptr);
        }
        applyCheck();
        break;
    case ExploreEntry:
        runExploreDialog(disk, part);
        break;
    case LabelEntry:
        runLabelDialog(disk, part);
        applyCheck();
        break;
    case DriveLetterEntry:
        runDriveLetterDialog(disk, part);
        applyCheck();
        break;
    case ConvertEntry:
        // The dialog is not even built while the gate refuses. applyCheck still runs after a
        // refusal, so an apply request left in CCommFunction is passed on then too.
        if (pendingGateAllows() && runConvertDialog(disk, part) == 1) {
            CErrorDialog notice(QStringLiteral(":images/icon_Confirm.png"), tr("Convert"),
                                tr("Pending convert operations success!"),
                                tr("Please apply the pending operations now!"), tr("Close"));
            notice.exec();
        }
        applyCheck();
        break;
    case SetActiveEntry:
        runSetActiveDialog(disk, part, true);
        applyCheck();
        break;
    case CheckEntry:
        runCheckDialog(disk, part, dialogParent());
        break;
    case HideEntry:
        // m_isHide dates from the last time the Hide entry was shown.
        runHideDialog(disk, part, m_isHide);
        applyCheck();
        break;
    default:  // "Recovery" opens nothing
        break;
    }
}

void CLeftTreeWidget::refreshPartList()
{
    // With everything emptied, selectedRecord finds nothing, so the checks built on these lists
    // refuse instead of working on old records.
    if (!G_PVL) {
        m_partCountList.clear();
        m_diskPartList.clear();
        m_diskCount = 0;
        return;
    }
    m_partCountList = G_PVL->getPartCountList();
    m_diskPartList = G_PVL->getDiskPartList();
    m_diskCount = G_PVL->getDiskCount();
}

// The pointer leads into m_diskPartList and is valid only until the next refreshPartList. With
// three records on the disk, partition indices 0 to 2 give a record, while -1 or 3 gives null.
const PartitionInfo *CLeftTreeWidget::selectedRecord() const
{
    if (m_diskIndex < 0 || m_diskIndex >= m_diskPartList.size())
        return nullptr;
    const QVector<PartitionInfo> &records = m_diskPartList.at(m_diskIndex);
    if (m_partIndex < 0 || m_partIndex >= records.size())
        return nullptr;
    return &records.at(m_partIndex);
}

bool CLeftTreeWidget::systemVolumeAllows(const QString &title, const QString &warning, const QString &action)
{
    refreshPartList();
    const PartitionInfo *record = selectedRecord();
    // A selection the cache no longer holds (the queue changed under it) opens nothing.
    if (!record)
        return false;
    // Either mark is enough to ask; a volume with neither passes without a question.
    if (!(record->Attributes & (PA_System | PA_Boot)))
        return true;

    // Without a letter the warning names no drive rather than an empty pair of brackets.
    const QString drive = record->DriveLetter[0] ? QStringLiteral("(%1)").arg(QLatin1Char(record->DriveLetter[0]))
                                                 : QString();
    // For drive C the %1 in the warning becomes (C). Only a result of 1 lets the operation go on.
    CConfirmDialog question(QStringLiteral(":images/icon_Confirm.png"), title, warning.arg(drive), QString(), action,
                            tr("Cancel"));
    return question.exec() == 1;
}

bool CLeftTreeWidget::systemDiskAllows()
{
    refreshPartList();
    if (m_diskIndex < 0 || m_diskIndex >= m_diskPartList.size())
        return false;
    for (const PartitionInfo &record : m_diskPartList.at(m_diskIndex)) {
        // The first marked record decides, so the question comes once even when the system and
        // boot marks sit on different partitions. A disk without such a record passes silently.
        if (record.Attributes & (PA_System | PA_Boot)) {
            CConfirmDialog question(QStringLiteral(":images/icon_Smallbox.png"), tr("Delete disk"),
                                    tr("You are about to delete system disk;your computer may no longer boot or work properly."),
                                    QString(), tr("Delete"), tr("Cancel"));
            return question.exec() == 1;
        }
    }
    return true;
}

bool CLeftTreeWidget::freeSpaceAllows()
{
    refreshPartList();
    const PartitionInfo *source = selectedRecord();
    if (!source)
        return false;
    const quint64 needed = source->PartitionLength;
    for (const QVector<PartitionInfo> &records : qAsConst(m_diskPartList)) {
        for (const PartitionInfo &record : records) {
            // One free region, on any disk, has to hold the whole source, and an equal length is
            // enough. A source of length 1000 passes with a single region of 1000 but not with two
            // of 600.
            if (record.PartitionType == PSI_Unallocated && quint64(record.PartitionLength) >= needed)
                return true;
        }
    }
    CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Partition"),
                     tr("Sorry, Copy Partition cannot continue."),
                     tr("Unable to copy partition due to no enough space to make a copy, please click Close to exit."),
                     tr("Close"));
    box.exec();
    return false;
}

bool CLeftTreeWidget::diskSizeAllows()
{
    m_diskCount = G_PVL ? G_PVL->getDiskCount() : 0;
    bool passed = false;
    // Without an engine the count is 0, so this test also keeps the block from using a null G_PVL.
    // An index outside the disk list fails the same way.
    if (m_diskCount >= 2 && m_diskIndex >= 0 && m_diskIndex < m_diskCount) {
        const quint64 needed = G_PVL->getDiskSize(m_diskIndex);
        // Compares whole disk sizes, not free space, and stops at the first match. With sizes 500,
        // 500 and 250, disk 0 passes because of disk 1; with only 500 and 250, disk 0 is refused
        // and disk 1 passes.
        for (int i = 0; i < m_diskCount && !passed; ++i)
            passed = i != m_diskIndex && G_PVL->getDiskSize(i) >= needed;
    }
    if (!passed) {
        CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Disk"),
                         tr("Sorry, Copy Disk cannot continue."),
                         tr("There is no hard disk that is large enough to create a copy of the source disk.Please click Close to exit."),
                         tr("Close"));
        box.exec();
    }
    return passed;
}

bool CLeftTreeWidget::pendingGateAllows()
{
    // Without an engine there is no queue to wait for, so the gate is open.
    if (!G_PVL || G_PVL->OpGetPendingCount() <= 0)
        return true;
    CConfirmDialog question(QStringLiteral(":images/icon_Smallbox.png"), tr("Apply Operations"),
                            tr("Please apply the pending operations now!"),
                            tr("Please apply all pending apply pending operations before converting the file system.  Apply all pending operations now?"),
                            tr("Apply"), tr("Cancel"));
    // Whatever the answer, the conversion does not open from this click. The user has to choose it
    // again once the queue is empty.
    question.exec();
    return false;
}

void CLeftTreeWidget::runResizeDialog(int disk, int part)
{
    // The braces describe the window (class name, disk, partition, a flag, parent) and the lambda
    // builds it, so keep the two in step when either changes. The lambda captures by reference and
    // must run before this method returns. The other run methods follow the same pattern.
    CWindowOpener::open({QStringLiteral("CResizePartitionDlg"), disk, part, false, dialogParent()}, [&] {
        CResizePartitionDlg dialog(G_PVL, disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runCreateDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CCreatePartitionDlg"), disk, part, false, dialogParent()}, [&] {
        CCreatePartitionDlg dialog(G_PVL, disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runFormatDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CFormatPartitionDlg"), disk, part, false, dialogParent()}, [&] {
        CFormatPartitionDlg dialog(G_PVL, disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runCloneDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("ClonePartitionDlg"), disk, part, false, dialogParent()}, [&] {
        ClonePartitionDlg dialog(disk, part, dialogParent());
        return dialog.exec();
    });
}

// The disk copy belongs to no window.
void CLeftTreeWidget::runDiskCopyWizard(int disk)
{
    // The wizard works on a whole disk, so -1 stands in the partition place.
    CWindowOpener::open({QStringLiteral("CDiskCopy"), disk, -1, false, nullptr}, [&] {
        CDiskCopy wizard(disk, nullptr);
        return wizard.exec();
    });
}

int CLeftTreeWidget::runConvertDialog(int disk, int part)
{
    // The dialog's result is handed back because openDialog shows its notice only for 1.
    return CWindowOpener::open({QStringLiteral("CConvertTypeDialog"), disk, part, false, dialogParent()}, [&] {
        CConvertTypeDialog dialog(disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runDeleteDialog(int disk, int part)
{
    // The system volume question is not asked here but in openDialog, so a new caller has to ask
    // it first. The same holds for runFormatDialog.
    CWindowOpener::open({QStringLiteral("CDeletePartitionDlg"), disk, part, false, dialogParent()}, [&] {
        CDeletePartitionDlg dialog(G_PVL, disk, part, dialogParent());
        return dialog.exec();
    });
}

// The parent is a parameter because the callers differ: the panel's window for the Check entry and
// after a partition copy, none after a disk copy.
void CLeftTreeWidget::runCheckDialog(int disk, int part, QWidget *parent)
{
    CWindowOpener::open({QStringLiteral("CPartitionCheckDialog"), disk, part, false, parent}, [&] {
        CPartitionCheckDialog dialog(disk, part, parent);
        return dialog.exec();
    });
}

void CLeftTreeWidget::runDeleteAllWizard(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CDiskDeleteAllPartition"), disk, part, false, dialogParent()}, [&] {
        CDiskDeleteAllPartition wizard(disk, part, dialogParent());
        return wizard.exec();
    });
}

void CLeftTreeWidget::runExploreDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CExploreFileDialog"), disk, part, false, dialogParent()}, [&] {
        CExploreFileDialog wizard(disk, part, dialogParent());
        return wizard.exec();
    });
}

void CLeftTreeWidget::runLabelDialog(int disk, int part)
{
    // The class names are easy to mix up: "Change Label" opens CChangeLetterDialog, while "Change
    // Drive Letter" opens CChangeDriverDialog.
    CWindowOpener::open({QStringLiteral("CChangeLetterDialog"), disk, part, false, dialogParent()}, [&] {
        CChangeLetterDialog dialog(disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runDriveLetterDialog(int disk, int part)
{
    CWindowOpener::open({QStringLiteral("CChangeDriverDialog"), disk, part, false, dialogParent()}, [&] {
        CChangeDriverDialog dialog(disk, part, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runSetActiveDialog(int disk, int part, bool canSetActive)
{
    // canSetActive travels twice, as a bool in the description and as 1 or 0 to the dialog, and
    // both have to agree.
    CWindowOpener::open({QStringLiteral("SetActiveDialog"), disk, part, canSetActive, dialogParent()}, [&] {
        SetActiveDialog dialog(disk, part, canSetActive ? 1 : 0, dialogParent());
        return dialog.exec();
    });
}

void CLeftTreeWidget::runHideDialog(int disk, int part, bool hide)
{
    // Here the flag in the description carries the direction: true for hide reaches the dialog as
    // 1, false as 0.
    CWindowOpener::open({QStringLiteral("CHidePartitionDialog"), disk, part, hide, dialogParent()}, [&] {
        CHidePartitionDialog dialog(disk, part, hide ? 1 : 0, dialogParent());
        return dialog.exec();
    });
}
