#include "CResizePartitionDlg.h"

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

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>

#include <cstdlib>

namespace {

const quint8 kBootAttribute = 0x04;
const int kInvalidArgument = 22;

QString formText(const char *text)
{
    return QCoreApplication::translate("ResizeStackedWidget", text);
}

// Hosts a size entry; a click on the host gives it the focus like a click on the entry.
QLabel *makeHost(QWidget *parent, const char *name, const QRect &geometry)
{
    QLabel *host = makeFormLabel(parent, name, QString(), geometry);
    host->setFocusPolicy(Qt::ClickFocus);
    return host;
}

} // namespace

CResizePartitionDlg::CResizePartitionDlg(CGetDiskInfo *diskInfo, int disk, int part, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_diskInfo(diskInfo)
    , m_disk(disk)
    , m_part(part)
{
    buildForm();

    if (m_diskInfo) {
        m_partCountList = m_diskInfo->getPartCountList();
        m_diskPartList = m_diskInfo->getDiskPartList();
    }
    const QVector<PartitionInfo> records = m_diskPartList.value(m_disk);
    m_record = records.value(m_part);

    // Preview of the whole disk; it never queues (a dialog's bar stays in staging mode).
    m_previewBar = m_view.makePreviewBar(m_frameDiskBar, m_disk, records, m_part, tr(" Disk %1").arg(m_disk));
    CDiskWidget *previewBlock = m_view.barBlock();

    const qint64 length = qint64(m_record.PartitionLength);
    // The free records beside it, as far as the engine can place the partition in them (a
    // logical's first sector comes a track after where the free record begins).
    const PartitionRoom room(records, m_part, m_diskInfo ? qint64(m_diskInfo->getSectorsPerTrack(m_disk)) : 63);
    m_place = RegionPlacement(room.start(), room.end(), room.freeBefore(), length, room.freeAfter());
    m_usedSize = length - m_record.FreeSectors;
    m_minLength = previewBlock ? previewBlock->getMinLength() : 0;
    m_maxLength = previewBlock ? previewBlock->getMaxLength() : 0;
    m_isBoot = (m_record.Attributes & kBootAttribute) != 0;

    const int strip = m_frameDiskBar2->width();
    m_editBlock = new CDiskWidget(m_disk, m_frameDiskBar2, false);
    m_editBlock->setPartitionInfo(m_record);
    m_editBlock->setScale(double(m_place.span()) / strip);
    m_view.setEditBlock(m_editBlock, strip);
    m_view.positionEditBlock(m_place);
    m_editBlock->setUsedSize(m_usedSize);
    m_editBlock->setBoundary(m_place.start(), m_place.end());
    m_editBlock->setPixelRange(0, strip);
    m_editBlock->m_selected = true;
    m_editBlock->show();

    createSizeBoxes();

    connect(m_view.lengthEntry(), &CDiskSpinBox::diskSizeChanged, this, &CResizePartitionDlg::updataSize);
    connect(m_view.beforeEntry(), &CDiskSpinBox::diskSizeChanged, this, &CResizePartitionDlg::updataBeforeUnused);
    connect(m_view.afterEntry(), &CDiskSpinBox::diskSizeChanged, this, &CResizePartitionDlg::updataAfterUnused);
    connect(m_editBlock, &CDiskWidget::Changed, this, &CResizePartitionDlg::DiskSizeChanged);
    connect(m_editBlock, &CDiskWidget::ApplyChanged, this, &CResizePartitionDlg::Applyed);
    for (CDiskSpinBox *box : m_view.entries())
        connect(box, &CDiskSpinBox::diskUnitChanged, this, &CResizePartitionDlg::soltUnitChanged);
    connect(m_okButton, &QPushButton::clicked, this, &CResizePartitionDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CResizePartitionDlg::reject);
    connect(m_helpButton, &QPushButton::clicked, this, &CResizePartitionDlg::slotHelp);

    if (G_WinPEMode != 0)
        m_helpButton->hide();
    setWindowTitle(tr("Resize Partition"));
    // Opened on a stale selection, the dialog can only be cancelled.
    m_okButton->setEnabled(NamesRecord(m_diskPartList, m_disk, m_part));
}

CResizePartitionDlg::~CResizePartitionDlg()
{
    // A size box that loses the focus while the window goes takes what was typed in it and
    // reports it: no half-destroyed dialog may answer.
    for (CDiskSpinBox *entry : m_view.entries())
        disconnect(entry, nullptr, this, nullptr);
    delete m_previewBar;
    delete m_editBlock;
}

void CResizePartitionDlg::buildForm()
{
    setFixedSize(633, 445);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("ResizeStackedWidget"));
    m_stack->setGeometry(0, 0, 633, 445);
    QWidget *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    QWidget *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page1"));
    m_stack->addWidget(page);
    m_stack->addWidget(page1);
    m_stack->setCurrentIndex(0);

    QFrame *header = new QFrame(page);
    header->setObjectName(QStringLiteral("frame"));
    header->setGeometry(0, 0, 633, 62);
    header->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    QLabel *title = makeFormLabel(header, "label_2", formText("Resize Partition"), QRect(20, 8, 400, 20));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    makeFormLabel(header, "label_3",
              formText("Here you can set new partition size and specify the location of selected partition."),
              QRect(36, 32, 560, 20));
    QLabel *picture = makeFormLabel(header, "label", QString(), QRect(585, 12, 32, 32));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/information.png")));
    picture->hide();

    makeFormLabel(page, "label_14", formText("Your hard disk after changes"), QRect(26, 70, 400, 16));
    m_frameDiskBar = new QFrame(page);
    m_frameDiskBar->setObjectName(QStringLiteral("frameDiskBar"));
    m_frameDiskBar->setGeometry(26, 88, 581, 80);

    makeFormLabel(page, "label_26", formText("Please enter size and location"), QRect(26, 176, 400, 16));
    m_frameDiskBar2 = new QFrame(page);
    m_frameDiskBar2->setObjectName(QStringLiteral("frameDiskBar2"));
    m_frameDiskBar2->setGeometry(26, 196, 581, 55);
    m_frameDiskBar2->setAutoFillBackground(false);

    makeFormLabel(page, "label_29", formText("Partition Size Before:"), QRect(60, 266, 180, 22));
    m_sizeHolders[0] = makeHost(page, "beforeLabel", QRect(250, 266, 130, 22));
    makeFormLabel(page, "label_30", formText("Partition Size After:"), QRect(60, 296, 180, 22));
    m_sizeHolders[1] = makeHost(page, "afterLabel", QRect(250, 296, 130, 22));
    makeFormLabel(page, "label_25", formText("Unallocated Space Before:"), QRect(60, 326, 180, 22));
    m_sizeHolders[2] = makeHost(page, "beforeUnusedLabel", QRect(250, 326, 130, 22));
    makeFormLabel(page, "label_24", formText("Unallocated Space After:"), QRect(60, 356, 180, 22));
    m_sizeHolders[3] = makeHost(page, "afterUnusedLabel", QRect(250, 356, 130, 22));

    m_helpButton = new QPushButton(formText("Help"), page);
    m_helpButton->setObjectName(QStringLiteral("pushButtonHelp"));
    m_helpButton->setGeometry(20, 405, 80, 26);
    m_okButton = new QPushButton(formText("Resize"), page);
    m_okButton->setObjectName(QStringLiteral("pushButtonOk"));
    m_okButton->setGeometry(436, 405, 80, 26);
    m_cancelButton = new QPushButton(formText("Cancel"), page);
    m_cancelButton->setObjectName(QStringLiteral("pushButtonCancel"));
    m_cancelButton->setGeometry(530, 405, 80, 26);
    // Return in a size box takes the value and resizes; left to Qt, the first button, Help,
    // would be the default. Help also has the focus as the dialog opens: Return passes it by and
    // presses Resize all the same.
    m_okButton->setDefault(true);
    m_helpButton->setAutoDefault(false);
}

void CResizePartitionDlg::createSizeBoxes()
{
    m_view.makeEntries(m_sizeHolders, m_place, m_minLength, largestLength(m_place.span()));
    if (m_isBoot) {
        // The boot partition keeps its first sector: it can only take the free space after it.
        m_view.beforeEntry()->setEnabled(false);
        m_view.afterEntry()->setEnabled(false);
        m_view.lengthEntry()->setDiskRange(m_minLength, largestLength(m_place.span() - m_place.before()));
    }
}

qint64 CResizePartitionDlg::largestLength(qint64 room) const
{
    // A file system grows only as far as the engine said; a FAT's tables end before the region.
    return m_maxLength > 0 ? qMin(room, m_maxLength) : room;
}

void CResizePartitionDlg::refreshEditBlock()
{
    // While the block is dragged it already shows its own values.
    if (m_editBlock->hasFocus())
        return;
    m_view.moveEditBlock(m_place);
    m_editBlock->repaint();
    Applyed();
}

void CResizePartitionDlg::DiskSizeChanged(int, qint64 start, qint64 length, qint64)
{
    // The block keeps within its boundary; should it ever report past it, the request must
    // still describe sectors of the region.
    m_place.follow(start, length);
    m_view.showRoom(m_place);
    m_view.lengthEntry()->setDiskSize(m_place.length());
    m_view.showSpaces(m_place);
    refreshEditBlock();
}

void CResizePartitionDlg::updataSize(qint64 size)
{
    const qint64 length = qMax(m_usedSize, qMin(size, largestLength(m_place.span())));
    m_view.typeLength(m_place, length, [this] { refreshEditBlock(); });
}

void CResizePartitionDlg::updataBeforeUnused(qint64 size)
{
    m_view.typeBefore(m_place, size, [this] { refreshEditBlock(); });
}

void CResizePartitionDlg::updataAfterUnused(qint64 size)
{
    m_view.typeAfter(m_place, size, [this] { refreshEditBlock(); });
}

void CResizePartitionDlg::soltUnitChanged(int index)
{
    m_view.setUnit(index);
}

void CResizePartitionDlg::Applyed()
{
    m_view.showOnBar(m_place);
}

void CResizePartitionDlg::accept()
{
    if (PendingLimitReached(m_diskInfo, this)) {
        reject();
        return;
    }

    if (!NamesRecord(m_diskPartList, m_disk, m_part)) {
        G_LogInfo.warn(QStringLiteral("CResizePartitionDlg::accept() no record at [%1][%2]").arg(m_disk).arg(m_part));
        reject();
        return;
    }
    // The dialog's own values, which the edit block shows: they keep the request within the
    // region even if a drag reported a value past it.
    const qint64 startPos = m_place.partitionStart();
    const qint64 endPos = startPos + m_place.length();
    const int diskNum = int(m_record.disk_num);
    const int partNum = int(m_record.part_num);
    G_LogInfo.debug(QStringLiteral("CResizePartitionDlg accept() [disk_num]%1").arg(diskNum));
    G_LogInfo.debug(QStringLiteral("CResizePartitionDlg accept() [part_num]%1").arg(partNum));
    G_LogInfo.debug(QStringLiteral("CResizePartitionDlg accept() [StartPos]%1").arg(startPos));
    G_LogInfo.debug(QStringLiteral("CResizePartitionDlg accept() [EndPos]%1").arg(endPos));

    const int rc = m_diskInfo ? m_diskInfo->OpAddResize(diskNum, partNum, quint64(startPos), quint64(endPos)) : -1;
    if (rc == 0) {
        QDialog::accept();
        return;
    }
    // Most likely a size the engine cannot take: the dialog stays for the user to correct it.
    const bool staysOpen = std::abs(rc) == kInvalidArgument;
    const QString detail = staysOpen
        ? tr("Failed to resize selected partition %1. Please click Close, correct the size and click Resize again.")
        : tr("Failed to resize selected partition %1. Please click Close to exit.");
    CErrorDialog box(GetErrorIcon(rc), tr("Resize Partition"), tr("Failed to resize selected partition!"),
                     detail.arg(GetErrorText(rc)), tr("Close"));
    box.exec();
    G_LogInfo.warn(QStringLiteral("CResizePartitionDlg::accept() Failed to OpAddResize!"));
    if (staysOpen) {
        m_view.lengthEntry()->setFocus(Qt::OtherFocusReason);
        return;
    }
    reject();
}

void CResizePartitionDlg::slotHelp()
{
    OpenLinkUrl(0);
}
