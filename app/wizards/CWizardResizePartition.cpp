#include "CWizardResizePartition.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CGetDiskInfo.h"
#include "CLimitSpinBox.h"
#include "Globals.h"
#include "NotifySink.h"
#include "PartitionRoom.h"
#include "confirmResizeWizard.h"
#include "finishResizeWizard.h"
#include "progressResizeWizard.h"
#include "resizeThread.h"
#include "selectPartitionResizeWizard.h"
#include "setSpaceResizeWizard.h"
#include "startPageResizeWizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTextEdit>

#include <cstring>
#include <vector>

namespace {
const qint64 kSectorsPerGB = 2097152;
const qint64 kSectorsPerMB = 2048;
const quint8 kBootAttribute = 0x04;
const int kBlockFrameWidth = 575;

// Blocks the signals of the size boxes while the wizard shows its own values in them.
class QuietBoxes
{
public:
    explicit QuietBoxes(const QList<QDoubleSpinBox *> &boxes)
    {
        for (QDoubleSpinBox *box : boxes)
            m_blockers.emplace_back(box);
    }

private:
    std::vector<QSignalBlocker> m_blockers;
};
} // namespace

CWizardResizePartition::CWizardResizePartition(QWidget *parent, int reserved)
    : CWizardFrame(parent)
{
    Q_UNUSED(reserved);
    initFrame(tr("Resize Partition Wizard"));
    std::memset(&m_newRecord, 0, sizeof m_newRecord);
    std::memset(&m_oldRecord, 0, sizeof m_oldRecord);
    takeDiskCopies();

    m_startPage = new startPageResizeWizard(this);
    m_selectPage = new selectPartitionResizeWizard(this);
    m_sizePage = new setSpaceResizeWizard(this);
    m_confirmPage = new confirmResizeWizard(this);
    m_progressPage = new progressResizeWizard(this);
    m_finishPage = new finishResizeWizard(this);
    m_resizeThread = new resizeThread(this);
    setWorker(m_resizeThread);
    createDiskBars();
    m_selectPage->addDiskHolders(diskBarHolders());
    m_sizeBlock = m_selectPage->m_sizeBlock;
    setProgressBars(m_progressPage->m_totalBar, m_progressPage->m_currentBar);

    setPage(0, m_startPage);
    setPage(1, m_selectPage);
    setPage(2, m_sizePage);
    setPage(3, m_confirmPage);
    setPage(4, m_progressPage);
    setPage(5, m_finishPage);
    setPageRoles({1, 4, 5, 1, 3});
    setFrameTexts({tr("Are you sure you want to exit the wizard?"), QString(),
                   tr("Failed to resize selected partition!"),
                   tr("Failed to resize selected partition %1. Please click Close to exit."), false});
    connectFrame();

    connect(m_sizePage, &setSpaceResizeWizard::sendChangeValueShow, this, &CWizardResizePartition::slotSetUnitValue);
    connect(m_sizeBlock, &CDiskWidget::Changed, this, &CWizardResizePartition::DiskSizeChanged);
    connect(m_sizeBlock, &CDiskWidget::ApplyChanged, this, &CWizardResizePartition::Applyed);
    connect(m_sizePage->m_newSizeBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CWizardResizePartition::upDateDataSize);
    connect(m_sizePage->m_freeBeforeBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CWizardResizePartition::updataBeforeUnused);
    connect(m_sizePage->m_freeAfterBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &CWizardResizePartition::updataAfterUnused);
    // A size is taken when the user is done with it (Return, the focus leaving the box, Next),
    // not at every key: "1.15" passes through "1" on its way, and the other boxes would follow
    // each step. What the wizard shows in the boxes itself reaches no slot (editedBoxes()).
    for (QDoubleSpinBox *box : editedBoxes()) {
        box->setKeyboardTracking(false);
        // Typing is a change under way: Next must be there to finish it. Once the typing is
        // done, Next says again whether there is a change.
        if (auto *edit = box->findChild<QLineEdit *>())
            connect(edit, &QLineEdit::textEdited, this, [this] { button(QWizard::NextButton)->setEnabled(true); });
        connect(box, &QAbstractSpinBox::editingFinished, this, &CWizardResizePartition::showNextForChange);
    }
}

bool CWizardResizePartition::placementChanged() const
{
    return m_newRecord.StartingOffset != m_oldRecord.StartingOffset
        || m_newRecord.PartitionLength != m_oldRecord.PartitionLength;
}

void CWizardResizePartition::showNextForChange()
{
    if (currentId() == 2)
        button(QWizard::NextButton)->setEnabled(placementChanged());
}

QList<QDoubleSpinBox *> CWizardResizePartition::editedBoxes() const
{
    return {m_sizePage->m_newSizeBox, m_sizePage->m_freeBeforeBox, m_sizePage->m_freeAfterBox};
}

bool CWizardResizePartition::validateCurrentPage()
{
    // Next finishes a size still being typed; what it comes to decides whether there is a
    // change to go on with.
    if (currentId() == 2) {
        for (QDoubleSpinBox *box : editedBoxes())
            box->interpretText();
        showNextForChange();
        return placementChanged();
    }
    return CWizardFrame::validateCurrentPage();
}

CWizardResizePartition::~CWizardResizePartition()
{
    // The worker reads this wizard's record; it may not outlive it.
    if (m_worker)
        m_worker->wait();
    // Hiding the dialog on its way out takes the focus from a size box, which then reports a
    // finished edit: nothing of this wizard, already half gone, may answer it.
    for (QDoubleSpinBox *box : editedBoxes()) {
        disconnect(box, nullptr, this, nullptr);
        if (auto *edit = box->findChild<QLineEdit *>())
            disconnect(edit, nullptr, this, nullptr);
    }
    // The size block sits on the size page unless the wizard never got there.
    if (m_sizeBlock && !m_sizeBlock->parent())
        delete m_sizeBlock;
}

int CWizardResizePartition::getDiskNum() const
{
    return int(selectedRecord().disk_num);
}

int CWizardResizePartition::getPartNum() const
{
    return int(selectedRecord().part_num);
}

// ---- choice --------------------------------------------------------------------------------

void CWizardResizePartition::slotSetNextButton(int disk, int record)
{
    // The travelling bar reports its own focus while the later pages redraw it.
    if (m_sizePageActive == 1)
        return;
    if (disk < 0 || disk >= diskBars().size())
        return;
    m_selectDisk = disk;
    m_selectPart = record;
    m_blockList = diskBars().at(disk)->m_widgets;
    const PartitionInfo chosen = selectedRecord();
    bool enabled = false;
    if (record >= 0 && record < m_diskPartList.value(disk).size() && chosen.PartitionType != PSI_Unallocated) {
        quint32 mask = 0;
        if (G_PVL)
            G_PVL->QuerySupportActions(int(chosen.disk_num), int(chosen.part_num), &mask);
        enabled = (mask & AF_Resize) != 0;
    }
    button(QWizard::NextButton)->setEnabled(enabled);
    clearOtherBars(diskBars(), disk);
}

// ---- pages ---------------------------------------------------------------------------------

void CWizardResizePartition::next()
{
    if (currentId() == 2) {
        // Off when the page is entered from the choice; back from the review, the change the
        // page keeps can go on again.
        button(QWizard::NextButton)->setEnabled(placementChanged());
        button(QWizard::CancelButton)->setFocus(Qt::OtherFocusReason);
        repaint();
        return;
    }
    CWizardFrame::next();
}

void CWizardResizePartition::initializePage(int id)
{
    switch (id) {
    case 2:
        moveDiskBarTo(m_sizePage->m_afterFrame);
        if (CDiskBar *bar = selectedDiskBar())
            bar->move(0, 0);
        m_sizePageActive = 1;
        initSizePage();
        break;
    case 3:
        initBeforeDiskBar();
        moveDiskBarTo(m_confirmPage->m_afterFrame);
        if (CDiskBar *bar = selectedDiskBar())
            bar->move(0, 0);
        break;
    case 4:
        showResizeInfo();
        button(QWizard::NextButton)->setEnabled(false);
        button(QWizard::BackButton)->setEnabled(false);
        button(QWizard::CancelButton)->setEnabled(false);
        break;
    default:
        break;
    }
}

void CWizardResizePartition::cleanupPage(int id)
{
    switch (id) {
    case 2:
        // Reloaded from the cache: the preview and the blocks it was drawn with are gone.
        m_selectedBlock = nullptr;
        m_blockList.clear();
        returnDiskBarToSelection();
        m_sizePageActive = 0;
        break;
    case 3:
        moveDiskBarTo(m_sizePage->m_afterFrame);
        if (CDiskBar *bar = selectedDiskBar())
            bar->move(0, 0);
        break;
    default:
        break;
    }
}

void CWizardResizePartition::initSizePage()
{
    m_selectedBlock = blockOfRecord(selectedDiskBar(), m_selectPart);
    std::memset(&m_oldRecord, 0, sizeof m_oldRecord);
    m_oldRecord = selectedRecord();
    m_newRecord = m_oldRecord;

    const qint64 length = qint64(m_oldRecord.PartitionLength);
    m_usedSize = length - m_oldRecord.FreeSectors;
    m_sizeBefore = length;
    m_newSize = length;
    m_minimumSize = m_selectedBlock ? m_selectedBlock->getMinLength() : 0;
    m_maximumSize = m_selectedBlock ? m_selectedBlock->getMaxLength() : 0;

    // The free records beside it, as far as the engine can place the partition in them: the
    // region's start is where its first sector may go, not where the free record begins.
    const PartitionRoom room(m_diskPartList.value(m_selectDisk), m_selectPart, trackOf(m_selectDisk));
    m_regionStart = room.start();
    m_regionEnd = room.end();
    m_freeBefore = room.freeBefore();
    m_freeAfter = room.freeAfter();

    m_sizeBlock->setPartitionInfo(m_oldRecord);
    m_sizeBlock->setScale(double(m_regionEnd - m_regionStart) / double(kBlockFrameWidth));
    int x = m_sizeBlock->toPixels(m_freeBefore);
    if (kBlockFrameWidth - x < 9)
        x = m_freeAfter != 0 ? 565 : 566;
    m_sizeBlock->setParent(m_sizePage->m_blockFrame);
    m_sizeBlock->setPosition(x, 0);
    m_sizeBlock->setUsedSize(m_usedSize);
    m_sizeBlock->setBoundary(m_regionStart, m_regionEnd);
    m_sizeBlock->setPixelRange(0, kBlockFrameWidth);
    m_sizeBlock->setChangeMarks(false, false, false);
    m_sizeBlock->show();
    m_sizeBlock->selectWidget();

    setSpaceResizeWizard *page = m_sizePage;
    page->m_sizeBeforeBox->setMinimum(0);
    page->m_sizeBeforeBox->setFixedWidth(80);
    page->m_sizeBeforeBox->setEnabled(false);
    page->m_newSizeBox->setFixedWidth(80);
    page->m_freeBeforeBox->setFixedWidth(80);
    page->m_freeAfterBox->setFixedWidth(80);

    const int index = length >= kSectorsPerGB ? 0 : 1;
    m_bootPartition = (m_oldRecord.Attributes & kBootAttribute) != 0;
    page->m_freeBeforeBox->setEnabled(!m_bootPartition);
    page->m_freeAfterBox->setEnabled(!m_bootPartition);
    // Ranges, steps and the four values, all in that unit.
    for (QComboBox *box : page->m_unitBoxes) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
    slotSetUnitValue(index);
    applyUnit(index);
    {
        const QSignalBlocker blocker(page->m_sizeBeforeBox);
        page->m_sizeBeforeBox->setRange(0, toUnit(m_regionEnd - m_regionStart, index));
        page->m_sizeBeforeBox->setValue(toUnit(length, index));
    }
    setUnusedRange();
    showSizeValues();
}

// ---- sizes ---------------------------------------------------------------------------------

int CWizardResizePartition::unit() const
{
    return m_sizePage->m_unitBoxes[1]->currentIndex();
}

double CWizardResizePartition::toUnit(qint64 sectors, int unitIndex) const
{
    if (unitIndex == 0)
        return double(sectors) / double(kSectorsPerGB);
    if (unitIndex == 1)
        return double(sectors) / double(kSectorsPerMB);
    return 0.0;
}

qint64 CWizardResizePartition::toSectors(double value) const
{
    switch (unit()) {
    case 0: return qint64(value * 2097152.0);
    case 1: return qint64(value * 2048.0);
    default: return 0;
    }
}

qint64 CWizardResizePartition::longestNewSize() const
{
    // A boot partition keeps its start: it may grow only into the space after it.
    const qint64 region = m_regionEnd - m_regionStart;
    return largestSize(m_bootPartition ? region - m_freeBefore : region);
}

qint64 CWizardResizePartition::largestSize(qint64 room) const
{
    // A file system grows only as far as the engine said; a FAT's tables end before the region.
    return m_maximumSize > 0 ? qMin(room, m_maximumSize) : room;
}

void CWizardResizePartition::showSizeValues()
{
    const QuietBoxes quiet(editedBoxes());
    const int index = unit();
    m_sizePage->m_sizeBeforeBox->setValue(toUnit(m_sizeBefore, index));
    m_sizePage->m_newSizeBox->setValue(toUnit(m_newSize, index));
    m_sizePage->m_freeBeforeBox->setValue(toUnit(m_freeBefore, index));
    m_sizePage->m_freeAfterBox->setValue(toUnit(m_freeAfter, index));
}

void CWizardResizePartition::setUnusedRange()
{
    // A narrower range moves the value shown; the right one follows in showSizeValues.
    const QuietBoxes quiet(editedBoxes());
    const double top = toUnit(m_regionEnd - m_newSize - m_regionStart, unit());
    m_sizePage->m_freeBeforeBox->setRange(0, top);
    m_sizePage->m_freeAfterBox->setRange(0, top);
}

// The three slots below hear only the user: the wizard's own values reach the boxes in silence.
// The user may have left the box by the time its value arrives, so its focus is no test; a
// click on the block ends the typing too, and the block takes the value before the click.
void CWizardResizePartition::upDateDataSize(double value)
{
    const qint64 sectors = m_sizePage->m_newSizeBox->sectorsWithin(toSectors(value), m_minimumSize, longestNewSize());
    m_newSize = qMax(qMin(sectors, largestSize(m_regionEnd - m_regionStart)), m_usedSize);
    const qint64 rest = m_regionEnd - m_regionStart - m_freeBefore - m_newSize;
    if (rest > 0) {
        m_freeAfter = rest;
        m_sizeBlock->setChangeMarks(false, true, false);
    } else {
        // Once the space after it is used up the partition grows into the space before it.
        m_freeBefore += rest;
        m_freeAfter = 0;
        m_sizeBlock->setChangeMarks(true, false, false);
    }
    placeSizeBlock();
    setUnusedRange();
    showSizeValues();
}

void CWizardResizePartition::updataBeforeUnused(double value)
{
    const qint64 room = m_regionEnd - m_newSize - m_regionStart;
    const qint64 n = qBound<qint64>(0, m_sizePage->m_freeBeforeBox->sectorsWithin(toSectors(value), 0, room), room);
    m_freeAfter += m_freeBefore - n;
    m_freeBefore = n;
    m_sizeBlock->setChangeMarks(false, false, true);
    placeSizeBlock();
    showSizeValues();
}

void CWizardResizePartition::updataAfterUnused(double value)
{
    const qint64 room = m_regionEnd - m_newSize - m_regionStart;
    const qint64 n = qBound<qint64>(0, m_sizePage->m_freeAfterBox->sectorsWithin(toSectors(value), 0, room), room);
    m_freeBefore += m_freeAfter - n;
    m_freeAfter = n;
    m_sizeBlock->setChangeMarks(false, false, true);
    placeSizeBlock();
    showSizeValues();
}

void CWizardResizePartition::DiskSizeChanged(int, qint64 startpos, qint64 totalsize, qint64)
{
    m_freeBefore = startpos - m_regionStart;
    m_newSize = totalsize;
    m_freeAfter = m_regionEnd - m_freeBefore - m_regionStart - m_newSize;
    setUnusedRange();
    showSizeValues();
    resetDiskWidget();
}

void CWizardResizePartition::resetDiskWidget()
{
    // While the block is dragged it places itself.
    if (m_sizeBlock->hasFocus())
        return;
    placeSizeBlock();
}

void CWizardResizePartition::placeSizeBlock()
{
    m_sizeBlock->setStart(m_regionStart + m_freeBefore);
    m_sizeBlock->setLength(m_newSize);
    m_sizeBlock->setPosition(m_sizeBlock->toPixels(m_freeBefore), 0);
    m_sizeBlock->setBoundary(m_regionStart, m_regionEnd);
    m_sizeBlock->setPixelRange(0, kBlockFrameWidth);
    m_sizeBlock->repaint();
    Applyed();
}

void CWizardResizePartition::Applyed()
{
    if (!m_selectedBlock)
        return;
    const qint64 start = m_regionStart + m_freeBefore;
    m_selectedBlock->setStart(start);
    m_selectedBlock->setLength(m_newSize);
    m_newRecord.StartingOffset = quint64(start);
    m_newRecord.PartitionLength = quint64(m_newSize);
    m_selectedBlock->setChangeMarks(m_sizeBlock->isResizingLeft(), m_sizeBlock->isResizingRight(),
                                    m_sizeBlock->isMovedWhole());
    if (CDiskBar *bar = selectedDiskBar()) {
        const int id = m_selectedBlock->getIndex();
        const qint64 used = m_sizeBlock->getUsedSize();
        bar->WidgetFocused(id);
        bar->WidgetChanged(id, start, m_newSize, used);
        bar->WidgetApply(id, start, m_newSize, used);
    }
    button(QWizard::NextButton)->setEnabled(placementChanged());
}

void CWizardResizePartition::slotSetUnitValue(int index)
{
    if (index == 0) {
        m_sizeBlock->setSizeUnit(1);
        if (m_selectedBlock)
            m_selectedBlock->setSizeUnit(1);
    } else if (index == 1) {
        m_sizeBlock->setSizeUnit(0);
        if (m_selectedBlock)
            m_selectedBlock->setSizeUnit(0);
    }
    m_sizeBlock->m_fixedSizeUnit = true;
    m_sizeBlock->repaint();
    if (m_selectedBlock) {
        m_selectedBlock->m_fixedSizeUnit = true;
        m_selectedBlock->repaint();
    }
}

void CWizardResizePartition::applyUnit(int index)
{
    if (index != 0 && index != 1)
        return;
    setSpaceResizeWizard *page = m_sizePage;
    // Every box follows at once; the ranges come before the values so that none is clamped to
    // a range of the other unit.
    for (QComboBox *box : page->m_unitBoxes) {
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    }
    const qint64 region = m_regionEnd - m_regionStart;
    {
        const QuietBoxes quiet(editedBoxes());
        page->m_sizeBeforeBox->setRange(toUnit(m_minimumSize, index), toUnit(region, index));
        page->m_newSizeBox->setRange(toUnit(m_minimumSize, index), toUnit(longestNewSize(), index));
    }
    setUnusedRange();
    showSizeValues();
    const double step = index == 0 ? 1.0 : 7.8;
    page->m_newSizeBox->setSingleStep(step);
    page->m_freeBeforeBox->setSingleStep(step);
    page->m_freeAfterBox->setSingleStep(step);
    if (index == 1)
        page->m_sizeBeforeBox->setSingleStep(step);
}

// ---- review and progress -------------------------------------------------------------------

void CWizardResizePartition::initBeforeDiskBar()
{
    // A bar from an earlier visit would lie under the new one.
    delete m_beforeBar;
    m_beforeBar = new CDiskBar(m_confirmPage->m_beforeFrame);
    m_beforeBar->setLabelText(diskCaption(m_selectDisk));
    m_beforeBar->setFixedWidth(DiskBarWidth);
    m_beforeBar->setDisk(m_diskPartList.value(m_selectDisk), m_selectDisk);
    m_beforeBar->setEnabled(false);
    m_beforeBar->show();
}

void CWizardResizePartition::showResizeInfo()
{
    const PartitionInfo record = selectedRecord();
    const qint64 bps = G_PVL ? qint64(G_PVL->getBytesPerSector(m_selectDisk)) : 512;
    const qint64 before = qint64(record.PartitionLength) * bps;
    const qint64 after = qint64(m_newRecord.PartitionLength) * bps;
    QTextEdit *box = m_progressPage->m_summary;
    box->append(tr("Partition Type: ") + GetPartitionClassName(record.PartitionClass));
    box->append(tr("Volume: ") + GetVolumeLabelText(record));
    box->append(tr("Hard Disk Drive: Disk %1").arg(m_selectDisk));
    box->append(tr("Partition Size: ") + FormatDiskSize(before, before) + QStringLiteral(" -> ")
                + FormatDiskSize(after, after));
    box->append(tr("Drive Letter: ")
                + (record.DriveLetter[0] ? QString(QLatin1Char(record.DriveLetter[0])) : tr("None")));
    box->append(tr("File Type: ") + GetFileSystemName(int(record.PartitionType)));
    box->append(tr("Cluster size: ")
                + GetClusterSizeText(G_PVL ? G_PVL->getSectorsPerCluster(int(record.disk_num), int(record.part_num)) : -1));
}

// ---- restart -------------------------------------------------------------------------------

void CWizardResizePartition::slotRestartMessageBox()
{
    m_restartAsked = true;
    CWizardFrame::slotRestartMessageBox();
}

void CWizardResizePartition::slotShowFinishPage()
{
    if (!m_restartAsked)
        QWizard::next();
}
