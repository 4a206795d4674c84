/*
 * Lets the user size and place a new partition within a free range on one page, choose its format
 * on a second, and queue its creation. m_place holds the geometry, m_preview is the record drawn
 * in both disk views, and m_param is the request sent to the engine. A typed size or a drag
 * changes m_place first, then m_preview; once it is settled, the file systems and cluster sizes
 * are queried again for the new length. accept() builds the request from all three and keeps the
 * dialog open when the engine refuses it.
 */
#include "CCreatePartitionDlg.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskSpinBox.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "FormWidgets.h"
#include "Globals.h"
#include "PartitionRoom.h"
#include "PendingLimit.h"
#include "RecordPosition.h"
#include "VolumeLabel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <cstring>

namespace {

// Texts of the form have their own translation context, as the designer form had.
QString formText(const char *text)
{
    return QCoreApplication::translate("CreateStackedWidget", text);
}

// Makes the white band at the top of a page, with a bold heading and an indented line below it.
// Its width of 633 pixels is that of the window set in buildForm(), so the two have to change
// together.
QFrame *makeHeader(QWidget *page, const char *name, const char *titleName, const QString &title,
                   const char *textName, const QString &text)
{
    auto *frame = new QFrame(page);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(0, 0, 633, 60);
    frame->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    QPalette pal = frame->palette();
    pal.setBrush(QPalette::Window, QBrush(Qt::white));
    frame->setPalette(pal);
    frame->setAutoFillBackground(true);
    QLabel *heading = makeFormLabel(frame, titleName, title, QRect(20, 8, 560, 18));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    makeFormLabel(frame, textName, text, QRect(35, 32, 590, 18));
    return frame;
}

// The width is valid as soon as this returns, before the dialog is shown. The constructor relies
// on that when it reads the width of m_frameDiskBar2 for the scale of the new block.
QFrame *makeFrame(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    frame->setFixedSize(geometry.size());
    return frame;
}

QComboBox *makeCombo(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setMinimumContentsLength(15);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setGeometry(geometry);
    return combo;
}

// A holder shows "*" underneath the size entry that is made its child.
QLabel *makeHolder(QWidget *parent, const char *name, const QRect &geometry)
{
    QLabel *holder = makeFormLabel(parent, name, QStringLiteral("*"), geometry);
    holder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return holder;
}

} // namespace

CCreatePartitionDlg::CCreatePartitionDlg(CGetDiskInfo *diskInfo, int diskIndex, int partIndex, QWidget *parent)
    : QDialog(parent)
    , m_diskInfo(diskInfo)
    , m_diskIndex(diskIndex)
    , m_partIndex(partIndex)
{
    // Zeroed first, so that any field of the request that is not set later reaches the engine as
    // 0.
    std::memset(&m_preview, 0, sizeof m_preview);
    std::memset(&m_param, 0, sizeof m_param);

    // 1. The window and its form.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    setAutoFillBackground(true);
    buildForm();

    // 2. Cylinder: the smallest partition.
    if (m_diskInfo)
        m_cylinder = qint64(quint32(m_diskInfo->getTracksPerCylinder(diskIndex) * m_diskInfo->getSectorsPerTrack(diskIndex)));

    // 3. Own copy of the records: accept() addresses the region as it was when the user chose it.
    if (m_diskInfo)
        m_diskPartList = m_diskInfo->getDiskPartList();
    m_frameWidth = m_frameDiskBar2->width();
    // value() gives an empty list or a zeroed record for positions outside the copy. Construction
    // then goes on with an empty region, and the buttons that lead to a request are disabled at
    // the end.
    const QVector<PartitionInfo> records = m_diskPartList.value(diskIndex);
    const PartitionInfo region = records.value(partIndex);

    // 4. The preview record starts as the region.
    m_preview = region;
    m_preview.FreeSectors = qint64(m_preview.PartitionLength);

    // 5. File systems and cluster sizes for the region's length.
    GetPartitionDataFromSize(m_preview);

    // 6. Drive letters.
    quint32 letterMask = 0;
    // A failed query counts as no free letter, which leaves "None" as the single choice.
    if (!m_diskInfo || m_diskInfo->OpGetAvailableDriveLetters(&letterMask) != 0) {
        G_LogInfo.warn(QStringLiteral("CCreatePartitionDlg::CCreatePartitionDlg() Failed to OpGetAvailableDriveLetters!"));
        letterMask = 0;
    }
    QStringList letters;
    fillDriveLetterList(letterMask, letters);
    m_comboBoxLogicalNumber->addItems(letters);
    // Entry 0 is "None"; when a free letter follows it, the first one is preselected.
    m_comboBoxLogicalNumber->setCurrentIndex(letters.size() >= 2 ? 1 : 0);
    m_letterText = m_comboBoxLogicalNumber->currentText();
    setPreviewLetter(m_letterText);

    // 7. Label.
    WriteVolumeLabel(m_preview, tr("New Volume"));
    // Read back from the record, so that the entry shows what was stored in the label field.
    m_lineEditVolume->setText(GetVolumeLabelText(m_preview));
    m_labelText = m_lineEditVolume->text();

    // 8. Partition classes allowed in the region.
    quint32 classMask = 0;
    if (!m_diskInfo
        || m_diskInfo->OpGetSupportPartitionClass(int(region.disk_num), int(region.part_num), &classMask) != 0) {
        G_LogInfo.warn(QStringLiteral("CCreatePartitionDlg::CCreatePartitionDlg() Failed to OpGetSupportPartitionClass!"));
        classMask = 0;
    }
    // These names are not translated, because PartitionClassFromName() turns the chosen text back
    // into a class.
    if (classMask & PC_Primary)
        m_comboBoxLogical->addItem(QStringLiteral("Primary"));
    if (classMask & PC_Logical)
        m_comboBoxLogical->addItem(QStringLiteral("Logical"));
    // When both classes are offered, entry 1 is "Logical" and becomes the preset. A single class
    // is entry 0.
    m_comboBoxLogical->setCurrentIndex(m_comboBoxLogical->count() == 2 ? 1 : 0);
    m_classText = m_comboBoxLogical->currentText();
    if (const unsigned cls = PartitionClassFromName(m_classText))
        m_preview.PartitionClass = cls;

    // 9. The free range takes in an unallocated neighbour, but never across the extended
    // partition's edge: a primary cannot reach into it, nor a logical out of it.
    const qint64 regionLength = qint64(region.PartitionLength);
    const PartitionRoom room = PartitionRoom::forNewPartition(records, partIndex);
    // The partition starts out with the region's own length. Free space taken in from neighbours
    // counts as room before and after it, which the user can claim by dragging or typing.
    m_place = RegionPlacement(room.start(), room.end(), room.freeBefore(), regionLength, room.freeAfter());
    m_preview.StartingOffset = quint64(m_place.partitionStart());
    m_preview.PartitionLength = quint64(m_place.length());
    m_preview.FreeSectors = qint64(m_preview.PartitionLength);

    // 10. The whole disk, as it will look.
    m_diskBar = m_view.makePreviewBar(m_frameDiskBar, diskIndex, records, partIndex, tr(" Disk %1").arg(diskIndex));

    // 11. The new partition's own block; the frame's width stands for the free range.
    m_newBlock = new CDiskWidget(diskIndex, m_frameDiskBar2, false);
    m_newBlock->m_isNewPartition = true;
    m_newBlock->setPartitionInfo(m_preview);
    // The scale is in sectors per pixel: a free range of 58,100,000 sectors across the 581-pixel
    // frame gives 100,000. It is set before the position, which is converted from sectors to
    // pixels. A frame without width gives 0 instead of a division by zero.
    m_newBlock->setScale(m_frameWidth > 0 ? double(m_place.span()) / m_frameWidth : 0.0);
    m_newBlock->setPosition(m_newBlock->toPixels(m_place.before()), 0);
    m_newBlock->setBoundary(m_place.start(), m_place.end());
    m_newBlock->setPixelRange(0, m_frameWidth);
    // Kept as a lower limit: updataSize() does not let a typed length fall below it.
    m_usedSize = m_newBlock->getUsedSize();
    m_newBlock->selectWidget();
    m_view.setEditBlock(m_newBlock, m_frameWidth);
    // The block in the disk bar gets the same record as the edit block, so that both show the same
    // partition from the start.
    if (CDiskWidget *regionBlock = m_view.barBlock()) {
        regionBlock->setPartitionInfo(m_preview);
        regionBlock->repaint();
    }

    // 12. Size entries, all in one unit.
    m_view.makeEntries(m_sizeHolders, m_place, smallestSize(), m_place.span());

    // 13. Wiring, once every list is filled, so that no slot runs during construction.
    m_pushButtonNext->setDefault(true);
    connect(m_pushButtonNext, &QPushButton::clicked, this, &CCreatePartitionDlg::nextStep);
    connect(m_pushButtonPrev, &QPushButton::clicked, this, &CCreatePartitionDlg::prevStep);
    // File system, class, letter and label share one slot, which reads all of these controls again
    // whichever of them changed. QOverload picks the int form of a signal that can also exist with
    // a text argument.
    connect(m_comboBoxfstype, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CCreatePartitionDlg::updataAttribute);
    connect(m_comboBoxLogical, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CCreatePartitionDlg::updataAttribute);
    connect(m_comboBoxLogicalNumber, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCreatePartitionDlg::updataAttribute);
    connect(m_lineEditVolume, &QLineEdit::textChanged, this, &CCreatePartitionDlg::updataAttribute);
    // The cluster combo has a slot of its own, because updataAttribute() refills this combo and
    // would undo the user's choice.
    connect(m_comboBoxCluster, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CCreatePartitionDlg::updataCluster);
    connect(m_view.lengthEntry(), &CDiskSpinBox::diskSizeChanged, this, &CCreatePartitionDlg::updataSize);
    connect(m_view.beforeEntry(), &CDiskSpinBox::diskSizeChanged, this, &CCreatePartitionDlg::updataBeforeUnused);
    connect(m_view.afterEntry(), &CDiskSpinBox::diskSizeChanged, this, &CCreatePartitionDlg::updataAfterUnused);
    // Changed keeps the numbers up to date; ApplyChanged brings the engine queries and the final
    // placement, which placeNewBlock() puts off while the block has the focus.
    connect(m_newBlock, &CDiskWidget::Changed, this, &CCreatePartitionDlg::DiskSizeChanged);
    connect(m_newBlock, &CDiskWidget::ApplyChanged, this, &CCreatePartitionDlg::Applyed);
    for (CDiskSpinBox *entry : m_view.entries())
        connect(entry, &CDiskSpinBox::diskUnitChanged, this, &CCreatePartitionDlg::soltUnitChanged);
    connect(m_pushButtonOk, &QPushButton::clicked, this, &CCreatePartitionDlg::accept);
    connect(m_pushButtonCancel, &QPushButton::clicked, this, &CCreatePartitionDlg::reject);
    connect(m_pushButtonCancel2, &QPushButton::clicked, this, &CCreatePartitionDlg::reject);
    connect(m_pushButtonHelp, &QPushButton::clicked, this, &CCreatePartitionDlg::soltFirstHelp);
    connect(m_pushButtonHelp2, &QPushButton::clicked, this, &CCreatePartitionDlg::soltNextHelp);
    if (G_WinPEMode != 0) {
        m_pushButtonHelp->hide();
        m_pushButtonHelp2->hide();
    }
    m_stack->setCurrentIndex(0);
    setWindowTitle(tr("Create Partition"));
    // Opened on a stale selection, the dialog can only be cancelled.
    if (!NamesRecord(m_diskPartList, diskIndex, partIndex)) {
        m_pushButtonNext->setEnabled(false);
        m_pushButtonOk->setEnabled(false);
    }
}

CCreatePartitionDlg::~CCreatePartitionDlg()
{
    // A size box that loses the focus while the window goes takes what was typed in it and
    // reports it: no half-destroyed dialog may answer.
    for (CDiskSpinBox *entry : m_view.entries())
        disconnect(entry, nullptr, this, nullptr);
    // A QObject leaves its parent when it is deleted, so the frames do not delete these two a
    // second time.
    delete m_newBlock;
    delete m_diskBar;
}

// Creates both pages at fixed pixel positions, without layouts. The constructor calls it early
// because the later steps fill the combos, read a frame's width and put the size entries into the
// holders made here.
void CCreatePartitionDlg::buildForm()
{
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("CreateStackedWidget"));
    m_stack->setFrameShape(QFrame::StyledPanel);
    m_stack->setGeometry(0, 0, 633, 445);
    setFixedSize(633, 445);

    // Step 1: size and position.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    makeHeader(page, "frame", "label_2", formText("Enter Partition Size"), "label_3",
               formText("How large do you want the new partition to be?"));
    makeFormLabel(page, "label_14", formText("Your hard disk after changes"), QRect(25, 68, 400, 16));
    m_frameDiskBar = makeFrame(page, "frameDiskBar", QRect(25, 86, 581, 80));
    makeFormLabel(page, "label_26", formText("Please enter partition size and location"), QRect(25, 174, 400, 16));
    m_frameDiskBar2 = makeFrame(page, "frameDiskBar2", QRect(25, 192, 581, 55));
    makeFormLabel(page, "label_29", formText("Partition Size Before:"), QRect(25, 258, 220, 22));
    // The holders are handed to m_view.makeEntries() as one array, so their order matters: size
    // before, size after, unallocated space before, unallocated space after.
    m_sizeHolders[0] = makeHolder(page, "beforeLabel", QRect(250, 258, 130, 22));
    makeFormLabel(page, "label_30", formText("Partition Size After:"), QRect(25, 284, 220, 22));
    m_sizeHolders[1] = makeHolder(page, "afterLabel", QRect(250, 284, 130, 22));
    makeFormLabel(page, "label_25", formText("Unallocated Space Before:"), QRect(25, 310, 220, 22));
    m_sizeHolders[2] = makeHolder(page, "beforeUnusedLabel", QRect(250, 310, 130, 22));
    makeFormLabel(page, "label_24", formText("Unallocated Space After:"), QRect(25, 336, 220, 22));
    m_sizeHolders[3] = makeHolder(page, "afterUnusedLabel", QRect(250, 336, 130, 22));
    QLabel *info = makeFormLabel(page, "label", QString(), QRect(25, 370, 16, 16));
    info->setPixmap(QPixmap(QStringLiteral(":/images/information.png")));
    info->hide();
    makeFormLabel(page, "label_27", formText("To format the new partition, click Next."), QRect(45, 370, 500, 16));
    m_pushButtonHelp = makeFormButton(page, "pushButtonHelp", formText("Help"), QRect(25, 400, 75, 25));
    m_pushButtonNext = makeFormButton(page, "pushButtonNext", formText("Next >"), QRect(440, 400, 80, 25));
    m_pushButtonCancel = makeFormButton(page, "pushButtonCancel", formText("Cancel"), QRect(526, 400, 80, 25));
    m_stack->addWidget(page);

    // Step 2: format.
    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page1"));
    makeHeader(page1, "frame_2", "label_6", formText("Set Partition Format"), "label_4",
               formText("Here you can set partition format like file system, drive letter, etc."));
    makeFormLabel(page1, "label_15", formText("Your hard disk after changes"), QRect(25, 68, 400, 16));
    // Starts empty: nextStep() moves the one disk bar in here.
    m_frameDiskBar3 = makeFrame(page1, "frameDiskBar3", QRect(21, 86, 591, 80));
    makeFormLabel(page1, "label_34", formText("Please set new partition format"), QRect(25, 174, 400, 16));
    makeFormLabel(page1, "label_28", formText("Partition Type:"), QRect(25, 200, 128, 22));
    m_comboBoxLogical = makeCombo(page1, "comboBoxLogical", QRect(155, 200, 165, 22));
    makeFormLabel(page1, "label_35", formText("Drive Letter:"), QRect(335, 200, 105, 22));
    m_comboBoxLogicalNumber = makeCombo(page1, "comboBoxLogicalNumber", QRect(445, 200, 160, 22));
    makeFormLabel(page1, "label_33", formText("File System:"), QRect(25, 234, 128, 22));
    m_comboBoxfstype = makeCombo(page1, "comboBoxfstype", QRect(155, 234, 165, 22));
    makeFormLabel(page1, "label_36", formText("Cluster Size:"), QRect(335, 234, 105, 22));
    m_comboBoxCluster = makeCombo(page1, "comboBoxCluster", QRect(445, 234, 160, 22));
    makeFormLabel(page1, "label_32", formText("Partition Label:"), QRect(25, 268, 128, 22));
    m_lineEditVolume = new QLineEdit(page1);
    m_lineEditVolume->setObjectName(QStringLiteral("lineEditVolume"));
    m_lineEditVolume->setGeometry(155, 268, 165, 22);
    QLabel *info2 = makeFormLabel(page1, "label_5", QString(), QRect(25, 340, 16, 16));
    info2->setPixmap(QPixmap(QStringLiteral(":/images/information.png")));
    info2->hide();
    makeFormLabel(page1, "label_31", formText("To start creating new partition, click Create."), QRect(45, 340, 500, 16));
    m_pushButtonHelp2 = makeFormButton(page1, "pushButtonHelp_2", formText("Help"), QRect(25, 400, 75, 25));
    m_pushButtonPrev = makeFormButton(page1, "pushButtonPrev", formText("< Back"), QRect(354, 400, 80, 25));
    m_pushButtonOk = makeFormButton(page1, "pushButtonOk", formText("Create"), QRect(440, 400, 80, 25));
    m_pushButtonCancel2 = makeFormButton(page1, "pushButtonCancel_2", formText("Cancel"), QRect(526, 400, 80, 25));
    m_stack->addWidget(page1);

    // This comes after both pages are in the stack, because setTabOrder() needs two widgets of the
    // same window and a page without a parent is a window of its own. Each call places its second
    // widget after its first, so the calls form one chain across both pages.
    setTabOrder(m_pushButtonNext, m_comboBoxfstype);
    setTabOrder(m_comboBoxfstype, m_lineEditVolume);
    setTabOrder(m_lineEditVolume, m_comboBoxLogicalNumber);
    setTabOrder(m_comboBoxLogicalNumber, m_comboBoxLogical);
    setTabOrder(m_comboBoxLogical, m_comboBoxCluster);
    setTabOrder(m_comboBoxCluster, m_pushButtonPrev);
    setTabOrder(m_pushButtonPrev, m_pushButtonOk);
    setTabOrder(m_pushButtonOk, m_pushButtonCancel2);
    setTabOrder(m_pushButtonCancel2, m_pushButtonHelp2);
    setTabOrder(m_pushButtonHelp2, m_pushButtonCancel);
    setTabOrder(m_pushButtonCancel, m_pushButtonHelp);
}

// One disk bar serves both pages and is moved to the page being shown. setParent() hides a widget,
// so show() has to follow it. The default button moves from Next to Create as well, so that Enter
// acts on the visible page.
void CCreatePartitionDlg::nextStep()
{
    m_diskBar->setParent(m_frameDiskBar3);
    m_diskBar->show();
    m_stack->setCurrentIndex(1);
    m_pushButtonNext->setDefault(false);
    m_pushButtonOk->setDefault(true);
    m_pushButtonOk->setFocus();
}

// Takes back the moves made by nextStep(). Nothing entered on the format page is reset, so the
// choices are still there on the next visit.
void CCreatePartitionDlg::prevStep()
{
    m_diskBar->setParent(m_frameDiskBar);
    m_diskBar->show();
    m_stack->setCurrentIndex(0);
    m_pushButtonOk->setDefault(false);
    m_pushButtonNext->setDefault(true);
}

// The lower limit for the size entries, for typed lengths and for accept(). With 255 tracks per
// cylinder and 63 sectors per track it is 16065 sectors; in a free range of 2048 sectors it is
// 2048, since a larger limit could never be met.
qint64 CCreatePartitionDlg::smallestSize() const
{
    // One cylinder, or the whole range when the range is smaller than that.
    return qMin(m_cylinder, m_place.span());
}

void CCreatePartitionDlg::updateUnusedRanges()
{
    m_view.showRoom(m_place);
}

// Answers a change made on the block itself. m_place takes the new start and length first, and the
// entries are then filled from m_place rather than from the arguments, so that all of them show
// one state. The disk index and the last argument are not used.
void CCreatePartitionDlg::DiskSizeChanged(int, qint64 start, qint64 length, qint64)
{
    m_place.follow(start, length);
    updateUnusedRanges();
    m_view.lengthEntry()->setDiskSize(m_place.length());
    m_view.showSpaces(m_place);
    placeNewBlock();
}

// Settles a finished change. m_preview must already hold the new length, because
// GetPartitionDataFromSize() takes it from there to offer the file systems and cluster sizes that
// suit it. The bar comes last, after that call has passed the updated record to its block.
void CCreatePartitionDlg::Applyed()
{
    m_view.moveEditBlock(m_place);
    GetPartitionDataFromSize(m_preview);
    m_view.showOnBar(m_place);
}

void CCreatePartitionDlg::placeNewBlock()
{
    // The record follows every change, even during a drag, so that Applyed() finds the current
    // length when the drag ends.
    m_preview.StartingOffset = quint64(m_place.partitionStart());
    m_preview.PartitionLength = quint64(m_place.length());
    // While the user drags the block it follows the mouse; it is placed when released.
    if (m_newBlock->hasFocus())
        return;
    Applyed();
}

// Limits a typed length to the free range, then raises it to the smallest size and to the used
// size. In a range of 1,000,000 sectors with a 16065-sector cylinder and nothing used, 2,000,000
// becomes 1,000,000 and 10,000 becomes 16065.
void CCreatePartitionDlg::updataSize(qint64 value)
{
    // The entry shows its minimum rounded to two decimals; typed back, that is a few sectors
    // less than the smallest partition.
    const qint64 size = qMax(qMax(qMin(value, m_place.span()), smallestSize()), m_usedSize);
    m_view.typeLength(m_place, size, [this] { placeNewBlock(); });
}

void CCreatePartitionDlg::updataBeforeUnused(qint64 value)
{
    // Unlike a length in updataSize(), the typed value is passed on as it is. placeNewBlock() goes
    // along as a callback, so that the record and the blocks can follow the change to m_place.
    m_view.typeBefore(m_place, value, [this] { placeNewBlock(); });
}

void CCreatePartitionDlg::updataAfterUnused(qint64 value)
{
    m_view.typeAfter(m_place, value, [this] { placeNewBlock(); });
}

void CCreatePartitionDlg::soltUnitChanged(int unitIndex)
{
    m_view.setUnit(unitIndex);
}

// Asks for the cluster sizes of one file system at one length and leaves the answer in m_cluster,
// where fillClusterChoice() picks it up, so this call has to come first. An empty result is not
// logged; a non-zero code is.
void CCreatePartitionDlg::queryClusters(quint32 systemId, quint64 length, const char *warning)
{
    const std::optional<int> rc = m_cluster.query(m_diskInfo, systemId, length);
    if (rc && *rc != 0)
        G_LogInfo.warn(QLatin1String(warning));
}

void CCreatePartitionDlg::fillClusterChoice()
{
    m_cluster.fill(m_comboBoxCluster);
    // Read after the combo is refilled, so that the request carries the sector count of the choice
    // it ends on.
    m_param.PartitionSectorsPerCluster = m_cluster.sectors();
}

// Rebuilds the file-system and cluster choices for the record's length. The record keeps its type
// if the new list still offers it; otherwise it takes the first entry. The first call comes during
// construction, while m_newBlock is still null, so updataAttribute(), which uses that block, is
// left out then.
void CCreatePartitionDlg::GetPartitionDataFromSize(PartitionInfo &record)
{
    // Remembered for updataAttribute(), which needs the length again when only the file system
    // changes.
    m_queryLength = record.PartitionLength;
    // Unallocated space has no file system to keep, so NTFS is looked for first.
    m_fsType = record.PartitionType == PSI_Unallocated ? quint32(PSI_NTFS) : record.PartitionType;

    quint32 mask = 0;
    // After a failed query no file system counts as supported, and "Unformatted" is what remains.
    if (!m_diskInfo || m_diskInfo->OpGetFormatFilesystemType(m_queryLength, &mask) != 0) {
        G_LogInfo.warn(QStringLiteral("CCreatePartitionDlg::GetPartitionDataFromSize() Failed to OpGetFormatFilesystemType!"));
        mask = 0;
    }

    {
        // Refilled in silence: passing through FAT16 on the way back to NTFS would otherwise
        // cut the label to FAT's length. updataAttribute() runs once below, for the final choice.
        const QSignalBlocker silent(m_comboBoxfstype);
        m_comboBoxfstype->clear();
        addFileSystemChoices(m_comboBoxfstype, mask);
        m_comboBoxfstype->addItem(QStringLiteral("Unformatted"), quint32(PSI_Unformatted));

        // The search goes by the type number stored with each entry, not by its text. If FAT16 was
        // chosen and the partition has grown beyond what the engine allows for it, nothing is
        // found and the first entry is taken.
        const int found = m_comboBoxfstype->findData(m_fsType);
        if (found >= 0) {
            m_comboBoxfstype->setCurrentIndex(found);
        } else {
            m_comboBoxfstype->setCurrentIndex(0);
            // With "Unformatted" alone the record says so too, rather than a type not offered.
            m_fsType = m_comboBoxfstype->itemData(0).toUInt();
        }
    }
    record.PartitionType = m_fsType;
    m_fsText = m_comboBoxfstype->currentText();

    // A limit of 0 means that there is none to set; setMaxLength(0) would empty the entry.
    if (const int limit = VolumeLabelLimit(m_fsType))
        m_lineEditVolume->setMaxLength(limit);
    queryClusters(m_fsType, m_queryLength,
                  "CCreatePartitionDlg::GetPartitionDataFromSize() Failed to OpGetAvailableClusterSectors!");

    fillClusterChoice();
    // After construction a new size repaints the blocks with the (possibly replaced) file system.
    if (m_newBlock)
        updataAttribute();
}

// Carries the state of the format controls into the preview record, the request and both drawn
// blocks. It runs after a change to one of these controls and at the end of
// GetPartitionDataFromSize(), so it must cope with any mix of old and new choices.
void CCreatePartitionDlg::updataAttribute()
{
    m_lineEditVolume->setEnabled(true);
    m_comboBoxCluster->setEnabled(true);

    const quint32 systemId = m_comboBoxfstype->currentData().toUInt();
    switch (systemId) {
    case PSI_FAT16:
    case PSI_FAT32:
    case PSI_NTFS:
        // A lower limit cuts a longer label at once. The label is therefore copied from the entry
        // further down, after this line.
        m_lineEditVolume->setMaxLength(VolumeLabelLimit(systemId));
        m_preview.PartitionType = systemId;
        queryClusters(systemId, m_queryLength, "CCreatePartitionDlg::updataAttribute() Failed to OpGetAvailableClusterSectors!");
        break;
    case PSI_Unformatted:
        m_preview.PartitionType = PSI_Unformatted;
        m_lineEditVolume->setEnabled(false);
        m_comboBoxCluster->setEnabled(false);
        break;
    default:
        break;
    }

    // Without a file system there are no clusters, so the request carries 0. The combo is merely
    // disabled in that case and keeps its entries.
    if (systemId != PSI_Unformatted) {
        fillClusterChoice();
    } else {
        m_param.PartitionSectorsPerCluster = 0;
    }

    m_fsText = m_comboBoxfstype->currentText();
    m_classText = m_comboBoxLogical->currentText();
    m_letterText = m_comboBoxLogicalNumber->currentText();
    if (const unsigned cls = PartitionClassFromName(m_classText))
        m_preview.PartitionClass = cls;
    setPreviewLetter(m_letterText);

    WriteVolumeLabel(m_preview, m_lineEditVolume->text());
    m_labelText = m_lineEditVolume->text();

    // A new partition is drawn as empty: all of its sectors count as free.
    m_preview.FreeSectors = qint64(m_preview.PartitionLength);
    m_newBlock->setPartitionInfo(m_preview);
    m_newBlock->repaint();
    if (CDiskWidget *regionBlock = m_view.barBlock()) {
        regionBlock->setPartitionInfo(m_preview);
        regionBlock->repaint();
        // The bar's block takes the edge state from the edit block, so that both agree on whether
        // this is the first or last logical partition.
        regionBlock->setLogicalEdges(m_newBlock->isFirstLogical(), m_newBlock->isLastLogical());
    }
}

void CCreatePartitionDlg::updataCluster()
{
    // The choice has to be made first, because sectors() is then read for the new text.
    m_cluster.choose(m_comboBoxCluster->currentText());
    m_param.PartitionSectorsPerCluster = m_cluster.sectors();
}

void CCreatePartitionDlg::fillDriveLetterList(quint32 mask, QStringList &list)
{
    list.clear();
    list << tr("None");
    // Bit 0 stands for A: and bit 25 for Z:. A mask of 0xC has bits 2 and 3 set and gives "None",
    // "C:" and "D:".
    for (int i = 0; i < 26; ++i) {
        if (mask & (1u << i))
            list << tr(QByteArray(1, char('A' + i)).append(':').constData());
    }
}

// Stores the chosen letter in the preview record; for "None" the field stays all zero. The
// comparison uses the same translated text that fillDriveLetterList() puts in the list. If the two
// differed, the word itself would be stored as a letter.
void CCreatePartitionDlg::setPreviewLetter(const QString &text)
{
    std::memset(m_preview.DriveLetter, 0, sizeof m_preview.DriveLetter);
    if (text == tr("None"))
        return;
    // At most four characters and the terminating zero fit the field.
    const QByteArray latin = text.left(int(sizeof m_preview.DriveLetter) - 1).toLatin1();
    std::memcpy(m_preview.DriveLetter, latin.constData(), size_t(latin.size()));
}

// Builds the request from the final state and queues it. The dialog closes as rejected if the
// pending limit is reached or the selection names no record, and as accepted once the engine has
// taken the request.
void CCreatePartitionDlg::accept()
{
    if (PendingLimitReached(m_diskInfo, this)) {
        reject();
        return;
    }

    if (!NamesRecord(m_diskPartList, m_diskIndex, m_partIndex)) {
        G_LogInfo.warn(QStringLiteral("CCreatePartitionDlg::accept() no record at [%1][%2]").arg(m_diskIndex).arg(m_partIndex));
        reject();
        return;
    }
    // The engine is addressed by the numbers in the record; the two indexes are merely positions
    // in the copied list.
    const PartitionInfo region = m_diskPartList.value(m_diskIndex).value(m_partIndex);
    const int diskNum = int(region.disk_num);
    const int partNum = int(region.part_num);

    // The record holds a partition type, while the request expects a file-system flag, so the
    // value is translated. "Unformatted" becomes 0.
    switch (m_preview.PartitionType) {
    case PSI_FAT16: m_param.PartitionFilesystemType = FST_FAT16; break;
    case PSI_FAT32: m_param.PartitionFilesystemType = FST_FAT32; break;
    case PSI_NTFS: m_param.PartitionFilesystemType = FST_NTFS; break;
    default: m_param.PartitionFilesystemType = 0; break;
    }
    // A length raised to the smallest size grows into the space before when nothing is left
    // after it, so that the request still ends inside the free range.
    const qint64 length = qMin(qMax(m_newBlock->getLength(), smallestSize()), m_place.span());
    // Take a free range from 1000 to 21000, a smallest size of 16065 and a block of 8000 sectors
    // at 10000. The length becomes 16065, the latest possible start is 21000 - 16065 = 4935, and
    // the request runs from 4935 to 21000.
    const qint64 start = qMax(m_place.start(), qMin(m_newBlock->getStart(), m_place.end() - length));
    m_param.StartOffSet = quint64(start);
    m_param.PartitionLenght = quint64(length);
    m_param.PartitionClass = m_preview.PartitionClass;
    std::memcpy(m_param.PartitionDirveLetter, m_preview.DriveLetter, sizeof m_param.PartitionDirveLetter);
    std::memset(m_param.PartitionVolume, 0, sizeof m_param.PartitionVolume);
    // The engine reads the label up to its zero: the last unit always stays one.
    const size_t units = sizeof m_param.PartitionVolume / sizeof m_param.PartitionVolume[0];
    std::memcpy(m_param.PartitionVolume, m_preview.VolumeLabel, (units - 1) * sizeof(char16_t));

    // Logged before the call, so that the request can be read in the log whatever the engine
    // answers.
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [disk_num]") + QString::number(diskNum));
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [part_num]") + QString::number(partNum));
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [StartOffSet]") + QString::number(m_param.StartOffSet));
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionLenght]") + QString::number(m_param.PartitionLenght));
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionClass]") + m_classText);
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionDirveLetter]") + m_letterText);
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionFilesystemType]") + m_fsText);
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionSectorsPerCluster]") + m_cluster.text());
    G_LogInfo.debug(QStringLiteral("CCreatePartitionDlg accept() [PartitionVolume]") + m_labelText);

    // Without a binding the code for a missing function is used, so that this case ends in the
    // same error box as a refusal.
    const int rc = m_diskInfo ? m_diskInfo->OpAddCreate(diskNum, partNum, &m_param) : VE_ENOSYS;
    if (rc == 0) {
        // The base class is named because a plain accept() would call this function again.
        QDialog::accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(rc), tr("Create Partition"), tr("Failed to create new partition!"),
                     tr("Failed to create new partition %1. Please click Close, change the new partition and "
                        "click Create again.")
                         .arg(GetErrorText(rc)),
                     QCoreApplication::translate("CErrorDialog", "Close"));
    box.exec();
    G_LogInfo.warn(QStringLiteral("CCreatePartitionDlg::accept() Failed to OpAddCreate!"));
    // Nothing was queued: the dialog stays as the user left it, so a choice the engine refused
    // can be corrected without typing everything again.
}

void CCreatePartitionDlg::soltFirstHelp()
{
    OpenLinkUrl(0);
}

void CCreatePartitionDlg::soltNextHelp()
{
    OpenLinkUrl(0);
}
