/*
 * Turns unallocated disk space into a new partition through a chain of wizard pages. Entering the
 * size page copies the chosen record into a display record and a request record and works out the
 * region the partition may fill. Typing in a size box and dragging the block both end in
 * m_newLength, m_before and m_after, from which the other controls, the disk bar and the records
 * are refreshed. The format page then writes file system, label, drive letter and class into both
 * records, and createRequest() turns the request record into the engine's parameter block. One
 * disk bar travels from page to page, so entering a page and going back from it have to mirror
 * each other.
 */
#include "CWizardCreatPartition.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLimitSpinBox.h"
#include "CLogInfo.h"
#include "DriveRoot.h"
#include "FormWidgets.h"
#include "Globals.h"
#include "PartitionRoom.h"
#include "VolumeLabel.h"
#include "confirmCreatWizard.h"
#include "creatThread.h"
#include "finishCreatWizard.h"
#include "partitionTypeCreatWizard.h"
#include "progressCreatWizard.h"
#include "selectPartitionCreatWizard.h"
#include "setSpaceCreatWizard.h"
#include "startPageCreatWizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Pixels the whole region is drawn across. The 565 and 566 in resetDiskWidget() are fitted to this
// width, so they have to change with it.
constexpr int kBarWidth = 575;
constexpr int kLabelUnits = 130;  // wide characters of a label the wizard fills, terminator included

} // namespace

// The pages come first because the rest is built on them: the new block sits in a frame of the
// size page, the disk bar holders go into the select page, and the connections reach for the
// pages' boxes.
CWizardCreatPartition::CWizardCreatPartition(QWidget *parent)
    : CWizardFrame(parent)
{
    initFrame(tr("Create Partition Wizard"));
    takeDiskCopies();

    m_startPage = new startPageCreatWizard(this);
    m_selectPage = new selectPartitionCreatWizard(this);
    m_spacePage = new setSpaceCreatWizard(this);
    m_formatPage = new partitionTypeCreatWizard(this);
    m_confirmPage = new confirmCreatWizard(this);
    m_progressPage = new progressCreatWizard(this);
    m_finishPage = new finishCreatWizard(this);

    auto *worker = new creatThread(this);
    setWorker(worker);
    m_newBlock = new CDiskWidget(0, m_spacePage->m_blockFrame, false);
    m_newBlock->setObjectName(QStringLiteral("newPartitionBlock"));
    m_newBlock->hide();
    createDiskBars();
    for (QWidget *holder : diskBarHolders())
        m_selectPage->addDiskHolder(holder);
    setProgressBars(m_progressPage->m_totalBar, m_progressPage->m_currentBar);

    setPage(StartPage, m_startPage);
    setPage(SelectPage, m_selectPage);
    setPage(SpacePage, m_spacePage);
    setPage(FormatPage, m_formatPage);
    setPage(ConfirmPage, m_confirmPage);
    setPage(ProgressPage, m_progressPage);
    setPage(FinishPage, m_finishPage);
    setStartId(StartPage);
    setPageRoles({SelectPage, ProgressPage, FinishPage, SelectPage, ConfirmPage});
    setFrameTexts({tr("Are you sure you want to exit the Wizard?"), QString(), tr("Failed to create new partition!"),
                   tr("Failed to create new partition %1, Please click Close to exit."), true});

    // Qt 5 overloads this signal and currentIndexChanged, so the argument type has to be spelled
    // out to pick one.
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    connect(m_spacePage->m_sizeAfterBox, valueChanged, this, &CWizardCreatPartition::upDateDataSize);
    connect(m_spacePage->m_freeBeforeBox, valueChanged, this, &CWizardCreatPartition::updataBeforeUnused);
    connect(m_spacePage->m_freeAfterBox, valueChanged, this, &CWizardCreatPartition::updataAfterUnused);
    // A drag of the block arrives by these two signals: Changed renews the numbers through
    // DiskSizeChanged(), ApplyChanged puts them into the request through Applyed().
    connect(m_newBlock, &CDiskWidget::Changed, this, &CWizardCreatPartition::DiskSizeChanged);
    connect(m_newBlock, &CDiskWidget::ApplyChanged, this, &CWizardCreatPartition::Applyed);
    connect(m_spacePage, &setSpaceCreatWizard::sendChangeValueShow, this, &CWizardCreatPartition::slotSetUnitValue);
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // The cluster list follows the file system before the choices are read back.
    connect(m_formatPage->m_fileSystemBox, indexChanged, this, &CWizardCreatPartition::initSectorsSize);
    connect(m_formatPage->m_fileSystemBox, indexChanged, this, &CWizardCreatPartition::updataAttribute);
    connect(m_formatPage->m_driveLetterBox, indexChanged, this, &CWizardCreatPartition::updataAttribute);
    connect(m_formatPage->m_partitionTypeBox, indexChanged, this, &CWizardCreatPartition::updataAttribute);
    connect(m_formatPage->m_labelEdit, &QLineEdit::textChanged, this, &CWizardCreatPartition::updataAttribute);
    connect(this, &CWizardCreatPartition::sendSignalToUpdate, this, &CWizardCreatPartition::updataAttribute);
    connect(worker, &creatThread::requestRefused, this, &CWizardCreatPartition::slotRequestRefused);
    connectFrame();
}

CWizardCreatPartition::~CWizardCreatPartition()
{
    // The worker reads this wizard's request; it must be done before that goes.
    if (m_worker)
        m_worker->wait();
    // A size box that loses the focus while the window goes takes what was typed in it and
    // reports it: nothing of this wizard, already half gone, may answer.
    for (QObject *box : {m_spacePage->m_sizeAfterBox, m_spacePage->m_freeBeforeBox, m_spacePage->m_freeAfterBox})
        disconnect(box, nullptr, this, nullptr);
    // Null when the review page was not entered; delete does nothing then.
    delete m_beforeBar;
}

// Reads m_requestRecord and m_sectorsPerCluster, so it is right only after Applyed() has stored
// start and length and updataAttribute() has stored the format choices. The block starts zeroed,
// which leaves fields not set here at zero.
CreatePartitionParam CWizardCreatPartition::createRequest() const
{
    CreatePartitionParam param{};
    param.StartOffSet = m_requestRecord.StartingOffset;
    param.PartitionLenght = m_requestRecord.PartitionLength;
    param.PartitionClass = m_requestRecord.PartitionClass;
    // The destination's size sets the copy length, so the record's field must be at least as
    // large.
    std::memcpy(param.PartitionDirveLetter, m_requestRecord.DriveLetter, sizeof param.PartitionDirveLetter);
    param.PartitionDirveLetter[sizeof param.PartitionDirveLetter - 1] = 0;
    // The record names file systems by PSI_ values, the request by FST_ values, with 0 for no
    // formatting. Any type not listed goes out as NTFS, including PSI_Unallocated, which the
    // request record still holds until updataAttribute() replaces it.
    switch (m_requestRecord.PartitionType) {
    case PSI_FAT16: param.PartitionFilesystemType = FST_FAT16; break;
    case PSI_FAT32: param.PartitionFilesystemType = FST_FAT32; break;
    case PSI_Unformatted: param.PartitionFilesystemType = 0; break;
    default: param.PartitionFilesystemType = FST_NTFS; break;
    }
    param.PartitionSectorsPerCluster = m_sectorsPerCluster;
    std::memcpy(param.PartitionVolume, m_requestRecord.VolumeLabel, sizeof param.PartitionVolume);
    // Element 129 becomes the terminator, which leaves elements 0 to 128 for the text even if the
    // record's field was full.
    param.PartitionVolume[kLabelUnits - 1] = 0;
    return param;
}

// The range and value setters below accept 0 and 1 and return without touching the boxes for
// anything else.
int CWizardCreatPartition::currentUnit() const
{
    return m_spacePage->unit();
}

// ---- page changes --------------------------------------------------------------------------

void CWizardCreatPartition::initializePage(int id)
{
    // The pages' own initializePage stays unused: the wizard fills them from its state.
    switch (id) {
    case SelectPage: enterSelectPage(); break;
    case SpacePage: enterSpacePage(); break;
    case FormatPage: enterFormatPage(); break;
    case ConfirmPage: enterConfirmPage(); break;
    case ProgressPage:
        m_progressPage->m_summary->setPlainText(summaryText());
        // From here the run can't be left by Next or Cancel. slotRequestRefused() brings both
        // buttons back if the engine turns the request down.
        button(QWizard::NextButton)->hide();
        button(QWizard::CancelButton)->setEnabled(false);
        break;
    default: break;
    }
}

// QWizard calls this when the user goes back, and it does not call initializePage() for the page
// it returns to. So the disk bar has to be handed to the previous page here, or that page would
// show an empty area.
void CWizardCreatPartition::cleanupPage(int id)
{
    switch (id) {
    case SpacePage:
        m_newBlock->hide();
        returnDiskBarToSelection();
        // The reload replaced the bar's blocks.
        m_regionBlock = nullptr;
        // Cleared last, so that a selection reported while the bar is being reloaded is still
        // ignored by slotSetNextButton().
        m_pastSelection = false;
        break;
    case FormatPage: moveDiskBarTo(m_spacePage->m_barArea); break;
    case ConfirmPage: moveDiskBarTo(m_formatPage->m_barArea); break;
    default: break;
    }
}

void CWizardCreatPartition::onPageChanged(int id)
{
    // Reached by Next and by Back alike. Going forward, enterFormatPage() has already read the
    // choices; coming back from the review page, this is what reads them again.
    if (id == FormatPage)
        emit sendSignalToUpdate();
    // The frame runs the worker once; after a refusal the corrected request goes out again.
    if (id == ProgressPage && m_runAgain && m_worker->isFinished()) {
        // Cleared before the start, so one refusal leads to one rerun. If the corrected request is
        // refused too, slotRequestRefused() sets it again.
        m_runAgain = false;
        m_worker->start(QThread::InheritPriority);
    }
}

void CWizardCreatPartition::slotRequestRefused(int code)
{
    // Nothing was queued or written; the worker only has to let go of the sink.
    m_worker->wait();
    G_LogInfo.info(QStringLiteral("strErrno") + GetErrorText(code));
    // The wizard goes back to the review page, not away: the box says how to change the request.
    CErrorDialog failure(GetErrorIcon(code), windowTitle(), m_texts.failureMessage,
                         tr("Failed to create new partition %1, Please click Close, then click Back to change the "
                            "new partition.")
                             .arg(GetErrorText(code)),
                         tr("Close"));
    failure.exec();
    // Must be set before the user can reach the progress page again, since onPageChanged() tests
    // it there to restart the worker.
    m_runAgain = true;
    back();
    // Undoes what initializePage() did to the buttons for the progress page. It follows back()
    // because QWizard updates its buttons when the page changes and could override an earlier
    // setting.
    button(QWizard::BackButton)->show();
    button(QWizard::NextButton)->show();
    button(QWizard::NextButton)->setEnabled(true);
    button(QWizard::CancelButton)->setEnabled(true);
}

// Hides the disks without an unallocated record, since they have no room to offer. The position of
// a holder is also the disk's index in m_diskPartList, and the loop stops at the shorter of the
// two lists.
void CWizardCreatPartition::enterSelectPage()
{
    for (int i = 0; i < diskBarHolders().size() && i < m_diskPartList.size(); ++i) {
        const QVector<PartitionInfo> &records = m_diskPartList.at(i);
        const bool hasFree = std::any_of(records.begin(), records.end(),
                                         [](const PartitionInfo &r) { return r.PartitionType == PSI_Unallocated; });
        diskBarHolders().at(i)->setVisible(hasFree);
    }
}

// Lets the engine decide whether Next is allowed: the selected record must support AF_Create. With
// no valid selection the mask stays 0 and Next is disabled.
void CWizardCreatPartition::slotSetNextButton(int disk, int)
{
    // On the later pages the same bar shows the partition being edited, and activity in it must
    // not switch Next or clear the other bars.
    if (m_pastSelection)
        return;
    quint32 mask = 0;
    if (m_selectDisk >= 0 && m_selectDisk < m_diskPartList.size() && m_selectPart >= 0
        && m_selectPart < m_diskPartList.at(m_selectDisk).size()) {
        const PartitionInfo &record = m_diskPartList.at(m_selectDisk).at(m_selectPart);
        G_PVL->QuerySupportActions(int(record.disk_num), int(record.part_num), &mask);
    }
    button(QWizard::NextButton)->setEnabled((mask & AF_Create) != 0);
    clearOtherBars(diskBars(), disk);
}

// Sets up all size state from the chosen record, so each forward entry starts over and drops sizes
// set on an earlier visit. An invalid selection returns before anything is changed.
void CWizardCreatPartition::enterSpacePage()
{
    const int disk = m_selectDisk;
    const int rec = m_selectPart;
    if (disk < 0 || disk >= m_diskPartList.size() || rec < 0 || rec >= m_diskPartList.at(disk).size())
        return;
    // Stays null when no block shows this record; the users of m_regionBlock test for that.
    m_regionBlock = blockOfRecord(selectedDiskBar(), rec);

    QVector<PartitionInfo> &records = m_diskPartList[disk];
    // Counts the chosen space as wholly free. It is written into m_diskPartList itself, not just
    // the copy, so the room calculation and the review page's bar are given the same value.
    records[rec].FreeSectors = qint64(records[rec].PartitionLength);
    const PartitionInfo record = records.at(rec);
    m_displayRecord = record;
    m_requestRecord = m_displayRecord;
    // Sectors in a cylinder, for example 255 tracks of 63 sectors make 16065. The cast comes first
    // so that the product is computed in 64 bits. upDateDataSize() passes it as the lower bound
    // for a typed size.
    m_cylinder = quint64(G_PVL->getTracksPerCylinder(disk)) * G_PVL->getSectorsPerTrack(disk);

    m_regionStart = record.StartingOffset;
    m_regionEnd = record.StartingOffset + record.PartitionLength;
    m_newLength = m_regionLength = m_querySize = record.PartitionLength;
    m_before = m_after = 0;

    m_defaultFileSystem = record.PartitionType == PSI_Unallocated ? int(PSI_NTFS) : int(record.PartitionType);
    quint32 fsMask = 0;
    // The engine takes the 64-bit sector count as two 32-bit halves: 0x100000010 goes in as low
    // 0x10 and high 1.
    G_PVL->OpGetFormatFilesystemType(quint32(m_querySize), quint32(m_querySize >> 32), &fsMask);
    // The last match wins, so NTFS is preferred to FAT32 and FAT32 to FAT16. A mask with just the
    // two FAT bits ends at FAT32; an empty mask keeps the value set above, NTFS for unallocated
    // space.
    if (fsMask & FST_FAT16)
        m_defaultFileSystem = PSI_FAT16;
    if (fsMask & FST_FAT32)
        m_defaultFileSystem = PSI_FAT32;
    if (fsMask & FST_NTFS)
        m_defaultFileSystem = PSI_NTFS;
    m_displayRecord.PartitionType = quint32(m_defaultFileSystem);

    // Free neighbours widen the region, never across the extended partition's edge: the engine
    // puts a primary outside it and a logical inside it.
    const PartitionRoom room = PartitionRoom::forNewPartition(records, rec);
    m_regionStart = quint64(room.start());
    m_before = quint64(room.freeBefore());
    if (room.freeAfter() > 0) {
        m_regionEnd = quint64(room.end()) - 1;
        m_after = quint64(room.freeAfter());
    }

    if (m_regionBlock) {
        m_regionBlock->m_selected = true;
        m_regionBlock->repaint();
    }
    const qint64 span = qint64(m_regionEnd - m_regionStart);
    // Marked before its record arrives: a new partition may always be sized by its edges.
    m_newBlock->m_isNewPartition = true;
    m_newBlock->setPartitionInfo(m_displayRecord);
    // Sectors per pixel: a region of 1150000 sectors over 575 pixels gives 2000. It is set before
    // the next line converts sectors to pixels.
    m_newBlock->setScale(double(span) / double(kBarWidth));
    m_newBlock->setPosition(m_newBlock->toPixels(qint64(m_before)), 0);
    m_newBlock->setBoundary(qint64(m_regionStart), qint64(m_regionEnd));
    m_newBlock->setPixelRange(0, kBarWidth);
    m_newBlock->show();
    m_newBlock->selectWidget();
    if (m_regionBlock) {
        m_regionBlock->setPartitionInfo(*m_newBlock->getPartitionInfo());
        m_regionBlock->repaint();
    }

    // With 512-byte sectors, 2097152 sectors are 1 GiB. Regions of at least that size start with
    // unit index 0, smaller ones with index 1.
    const int unit = record.PartitionLength >= 2097152 ? 0 : 1;
    {
        // The box signals only when its index changes, so its signal can't be relied on here. It
        // is silenced and unitChanged() is called once by hand, whatever the index was before.
        const QSignalBlocker quiet(m_spacePage->m_unitBoxes[0]);
        m_spacePage->m_unitBoxes[0]->setCurrentIndex(unit);
    }
    m_spacePage->unitChanged(unit);
    m_spacePage->m_sizeBeforeBox->setValue(setSpaceCreatWizard::toUnit(qint64(record.PartitionLength), unit));
    m_spacePage->m_sizeAfterBox->setValue(setSpaceCreatWizard::toUnit(qint64(record.PartitionLength), unit));
    // The ranges go first because a spin box clamps setValue() to its range: with an old, smaller
    // maximum the free space written by setDiskSize() would be cut.
    setSpinBoxRange();
    setDiskSize();

    moveDiskBarTo(m_spacePage->m_barArea);
    m_pastSelection = true;
}

// ---- sizes ---------------------------------------------------------------------------------

void CWizardCreatPartition::slotSetUnitValue(int unit)
{
    if (unit != 0 && unit != 1)
        return;
    for (CDiskWidget *w : {m_newBlock, m_regionBlock}) {
        if (!w)
            continue;
        w->m_fixedSizeUnit = true;
        // The blocks number the units the other way round from the unit box: index 0 becomes 1 and
        // index 1 becomes 0.
        w->setSizeUnit(unit == 0 ? 1 : 0);
        w->repaint();
    }
}

// Both free-space boxes get the same maximum, because either side may hold all the space the
// partition leaves. In a region of 1000 sectors with a partition of 600, each box goes up to 400.
void CWizardCreatPartition::setSpinBoxRange()
{
    const int unit = currentUnit();
    if (unit != 0 && unit != 1)
        return;
    const qint64 left = qint64(m_regionEnd) - qint64(m_newLength) - qint64(m_regionStart);
    const double top = setSpaceCreatWizard::toUnit(std::max<qint64>(left, 0), unit);
    m_spacePage->m_freeBeforeBox->setRange(0, top);
    m_spacePage->m_freeAfterBox->setRange(0, top);
}

void CWizardCreatPartition::setDiskSize()
{
    const int unit = currentUnit();
    if (unit != 0 && unit != 1)
        return;
    const std::pair<QDoubleSpinBox *, quint64> shown[] = {{m_spacePage->m_freeBeforeBox, m_before},
                                                          {m_spacePage->m_freeAfterBox, m_after}};
    for (const auto &[box, sectors] : shown) {
        // The box the user types in shows what was typed; written again at every key, "0.15"
        // would become "0.00" at its first key. It is written only when the value was cut back.
        if (box->hasFocus() && setSpaceCreatWizard::fromUnit(box->value(), unit) == qint64(sectors))
            continue;
        // Writing a box fires its valueChanged slot, which calls back into this method. For a box
        // without the focus that ends quickly: the second write sets an equal value, and Qt sends
        // no signal for that.
        box->setValue(setSpaceCreatWizard::toUnit(qint64(sectors), unit));
    }
}

void CWizardCreatPartition::upDateDataSize(double value)
{
    // The focus tells typing from values written by the program. Without it the signal is an echo
    // of setValue(), and recomputing from the rounded number would shift the sizes.
    if (m_spacePage->m_sizeAfterBox->hasFocus()) {
        const qint64 span = qint64(m_regionEnd - m_regionStart);
        const qint64 typed = m_spacePage->m_sizeAfterBox->sectorsWithin(
            setSpaceCreatWizard::fromUnit(value, currentUnit()), qint64(m_cylinder), span);
        m_newLength = quint64(std::max<qint64>(0, std::min(typed, span)));
        // The free space before is kept while it fits. With span 1000 and 100 before, a size of
        // 700 leaves rest 200, which becomes the space after. A size of 950 gives rest -50, so the
        // space before shrinks to 50 and nothing is left after. As the size is at most the span,
        // rest is at least minus m_before, and m_before can't fall below zero.
        const qint64 rest = span - qint64(m_before) - qint64(m_newLength);
        if (rest > 0) {
            m_after = quint64(rest);
            // The marks are left edge, right edge and whole move, in the order Applyed() passes
            // them on. Here the right edge moved.
            m_newBlock->setChangeMarks(false, true, false);
        } else {
            // The new size no longer fits after the free space before it: that shrinks.
            m_before = quint64(qint64(m_before) + rest);
            m_after = 0;
            m_newBlock->setChangeMarks(true, false, false);
        }
        resetDiskWidget();
    }
    // The maximum of the free-space boxes depends on the new length, so it is renewed before their
    // values are written.
    setSpinBoxRange();
    setDiskSize();
}

// Slides the partition without resizing it, so what one side gains the other loses. With 100
// before and 300 after, typing 250 gives 300 + 100 - 250 = 150 after, and the sum stays 400. The
// length is unchanged, so the ranges need no update.
void CWizardCreatPartition::updataBeforeUnused(double value)
{
    if (m_spacePage->m_freeBeforeBox->hasFocus()) {
        const qint64 left = qint64(m_regionEnd) - qint64(m_newLength) - qint64(m_regionStart);
        const qint64 typed =
            m_spacePage->m_freeBeforeBox->sectorsWithin(setSpaceCreatWizard::fromUnit(value, currentUnit()), 0, left);
        const qint64 before = std::max<qint64>(0, std::min(typed, left));
        m_after = quint64(std::max<qint64>(0, qint64(m_after) + qint64(m_before) - before));
        m_before = quint64(before);
        m_newBlock->setChangeMarks(false, false, true);
        resetDiskWidget();
    }
    setDiskSize();
}

// Mirror image of updataBeforeUnused(): with 100 before and 300 after, typing 50 leaves 100 + 300
// - 50 = 350 before.
void CWizardCreatPartition::updataAfterUnused(double value)
{
    if (m_spacePage->m_freeAfterBox->hasFocus()) {
        const qint64 left = qint64(m_regionEnd) - qint64(m_newLength) - qint64(m_regionStart);
        const qint64 typed =
            m_spacePage->m_freeAfterBox->sectorsWithin(setSpaceCreatWizard::fromUnit(value, currentUnit()), 0, left);
        const qint64 after = std::max<qint64>(0, std::min(typed, left));
        m_before = quint64(std::max<qint64>(0, qint64(m_before) + qint64(m_after) - after));
        m_after = quint64(after);
        m_newBlock->setChangeMarks(false, false, true);
        resetDiskWidget();
    }
    setDiskSize();
}

// Takes over what a drag of the block reports; start is a sector on the disk, not an offset in the
// region. In a region from 5000 to 6000, start 5100 and length 600 give 100 before and 300 after.
void CWizardCreatPartition::DiskSizeChanged(int, qint64 start, qint64 length, qint64)
{
    m_newLength = quint64(length);
    m_before = quint64(std::max<qint64>(0, start - qint64(m_regionStart)));
    m_after = quint64(std::max<qint64>(0, qint64(m_regionEnd) - qint64(m_before) - qint64(m_regionStart) - length));
    const int unit = currentUnit();
    // If the shown value changes, this runs upDateDataSize(), which renews the ranges before
    // setDiskSize() fills the two free-space boxes.
    m_spacePage->m_sizeAfterBox->setValue(setSpaceCreatWizard::toUnit(length, unit));
    setDiskSize();
    resetDiskWidget();
}

// Carries the current sizes to the display record and m_querySize, which the format page uses for
// its file system and cluster queries. The start is the region start plus the free space before.
void CWizardCreatPartition::resetDiskWidget()
{
    m_displayRecord.StartingOffset = m_regionStart + m_before;
    m_displayRecord.PartitionLength = m_newLength;
    m_displayRecord.FreeSectors = qint64(m_newLength);
    m_querySize = m_newLength;
    // While the block has the focus it is the source of the change, and moving it here would work
    // against the drag. The request is then updated when the block sends ApplyChanged. For typed
    // values the lines below redraw the block and call Applyed() directly.
    if (m_newBlock->hasFocus())
        return;
    m_newBlock->setStart(qint64(m_regionStart + m_before));
    m_newBlock->setLength(qint64(m_newLength));
    // Keeps the block from vanishing at the right end. A position of 570 leaves 5 pixels, fewer
    // than 9, so it is pulled back to 566, or to 565 when free space follows.
    int x = m_newBlock->toPixels(qint64(m_before));
    if (kBarWidth - x < 9)
        x = m_after != 0 ? 565 : 566;
    m_newBlock->setPosition(x, 0);
    m_newBlock->setBoundary(qint64(m_regionStart), qint64(m_regionEnd));
    m_newBlock->setPixelRange(0, kBarWidth);
    m_newBlock->repaint();
    Applyed();
}

// Commits start and length to the request record. That comes before the null checks, so the
// request is right even when there is no block or bar to refresh.
void CWizardCreatPartition::Applyed()
{
    m_requestRecord.StartingOffset = m_regionStart + m_before;
    m_requestRecord.PartitionLength = m_newLength;
    if (!m_regionBlock)
        return;
    m_regionBlock->setStart(qint64(m_regionStart + m_before));
    m_regionBlock->setLength(qint64(m_newLength));
    m_regionBlock->setChangeMarks(m_newBlock->isResizingLeft(), m_newBlock->isResizingRight(),
                                  m_newBlock->isMovedWhole());
    CDiskBar *bar = selectedDiskBar();
    if (!bar)
        return;
    const int id = m_regionBlock->getIndex();
    const qint64 start = qint64(m_regionStart + m_before);
    // Reports the change to the bar under the region block's own index, in the sequence focus,
    // change, apply, so that its drawing follows the new block on the size page.
    bar->WidgetFocused(id);
    bar->WidgetChanged(id, start, qint64(m_newLength), m_newBlock->getUsedSize());
    bar->WidgetApply(id, start, qint64(m_newLength), m_newBlock->getUsedSize());
}

// ---- format --------------------------------------------------------------------------------

void CWizardCreatPartition::enterFormatPage()
{
    moveDiskBarTo(m_formatPage->m_barArea);

    QComboBox *fs = m_formatPage->m_fileSystemBox;
    QComboBox *letters = m_formatPage->m_driveLetterBox;
    QComboBox *classes = m_formatPage->m_partitionTypeBox;
    QComboBox *clusters = m_formatPage->m_clusterBox;
    // Back and Next again must not undo the user's choices: each list keeps its pick when the
    // refilled list still offers it.
    const QVariant chosenFs = fs->currentData();
    const QString chosenLetter = letters->currentText();
    const QString chosenClass = classes->currentText();
    const QString chosenCluster = clusters->currentText();
    {
        // Refilled in silence: passing through FAT16 on the way back to NTFS would otherwise cut
        // the label to FAT's length. updataAttribute() runs once below, for the final choices.
        const QSignalBlocker silentFs(fs);
        const QSignalBlocker silentLetters(letters);
        const QSignalBlocker silentClasses(classes);

        quint32 fsMask = 0;
        // Asked for the size chosen on the size page, so the offered file systems can differ from
        // one visit to the next.
        G_PVL->OpGetFormatFilesystemType(quint32(m_querySize), quint32(m_querySize >> 32), &fsMask);
        fs->clear();
        addFileSystemChoices(fs, fsMask);
        fs->addItem(tr("Unformatted"), quint32(PSI_Unformatted));
        // An empty box has no current data, so on the first visit this is -1 and the default file
        // system is used.
        const int kept = chosenFs.isValid() ? fs->findData(chosenFs) : -1;
        const int match = fs->findData(m_defaultFileSystem);
        if (kept >= 0) {
            fs->setCurrentIndex(kept);
        } else if (match >= 0) {
            fs->setCurrentIndex(match);
        } else {
            // Neither the earlier pick nor the default is offered. The box then stands on its
            // first entry, and a real file system there becomes the new default.
            const int current = fs->currentData().toInt();
            if (current == PSI_FAT16 || current == PSI_FAT32 || current == PSI_NTFS)
                m_defaultFileSystem = current;
        }

        m_commFunction->updateAvailableDriveLetters();
        letters->clear();
        letters->addItem(tr("None"));
        const QVector<QString> free = m_commFunction->getAvailableDriveLetters();
        for (const QString &letter : free)
            letters->addItem(letter);
        // "None" is an entry like the letters, so choosing no letter survives a revisit too.
        // Without an earlier choice, index 1 is the first free letter.
        const int keptLetter = chosenLetter.isEmpty() ? -1 : letters->findText(chosenLetter);
        if (keptLetter >= 0)
            letters->setCurrentIndex(keptLetter);
        else if (!free.isEmpty())
            letters->setCurrentIndex(1);

        classes->clear();
        for (const QString &name : m_commFunction->getSupportPartitionClassList(m_selectDisk, m_selectPart))
            classes->addItem(name);
        const int keptClass = chosenClass.isEmpty() ? -1 : classes->findText(chosenClass);
        if (keptClass >= 0)
            classes->setCurrentIndex(keptClass);
        else if (classes->count() > 0)
            classes->setCurrentIndex(0);
    }

    // Called by hand because the file system box was silenced above. It rebuilds the cluster list,
    // so the earlier cluster can be looked up only afterwards.
    initSectorsSize();
    const int keptCluster = clusters->findText(chosenCluster);
    if (!chosenCluster.isEmpty() && keptCluster >= 0)
        clusters->setCurrentIndex(keptCluster);

    // Also writes the label into both records and shows the display record in the region block.
    updataAttribute();
}

// Gets the cluster limits for the chosen file system and size and refills the list. For
// "Unformatted" the limits keep their last values, and updataAttribute() disables the box.
void CWizardCreatPartition::initSectorsSize()
{
    const QString name = m_formatPage->m_fileSystemBox->currentText();
    const quint32 low = quint32(m_querySize);
    const quint32 high = quint32(m_querySize >> 32);
    if (name == tr("FAT16"))
        G_PVL->OpGetAvailableClusterSectorsFAT16(low, high, &m_clusterMin, &m_clusterDefault, &m_clusterMax);
    else if (name == tr("FAT32"))
        G_PVL->OpGetAvailableClusterSectorsFAT32(low, high, &m_clusterMin, &m_clusterDefault, &m_clusterMax);
    else if (name == tr("NTFS"))
        G_PVL->OpGetAvailableClusterSectorsNTFS(low, high, &m_clusterMin, &m_clusterDefault, &m_clusterMax);

    QComboBox *clusters = m_formatPage->m_clusterBox;
    clusters->clear();
    clusters->addItem(tr("Default"));
    // Cluster sizes are powers of two: GetClusterSizeText names no other value, and an engine
    // that answers with a huge maximum must not make this loop for ever.
    for (quint64 n = m_clusterMin; n <= m_clusterMax && n <= 0x10000; ++n) {
        const QString text = GetClusterSizeText(int(n));
        if (!text.isEmpty())
            clusters->addItem(text);
    }
    clusters->setCurrentIndex(0);
}

// Reads the format page back into both records and can be repeated at will. The boxes are matched
// by their translated texts, so an entry and its comparison here must use the same source string.
void CWizardCreatPartition::updataAttribute()
{
    partitionTypeCreatWizard *page = m_formatPage;
    const QString fsName = page->m_fileSystemBox->currentText();
    quint32 type = 0;
    bool formatted = true;
    if (fsName == tr("NTFS")) {
        type = PSI_NTFS;
        // QLineEdit cuts text beyond its limit: a label of 20 characters loses 9 when the file
        // system changes from NTFS to FAT32.
        page->m_labelEdit->setMaxLength(32);
    } else if (fsName == tr("FAT32")) {
        type = PSI_FAT32;
        page->m_labelEdit->setMaxLength(11);
    } else if (fsName == tr("FAT16")) {
        type = PSI_FAT16;
        page->m_labelEdit->setMaxLength(11);
    } else if (fsName == tr("Unformatted")) {
        type = PSI_Unformatted;
        formatted = false;
    }
    page->m_clusterBox->setEnabled(formatted);
    page->m_labelEdit->setEnabled(formatted);
    // A name that matches nothing, such as the text of an empty box, leaves the type in the
    // records as it was.
    if (type != 0) {
        m_displayRecord.PartitionType = type;
        m_requestRecord.PartitionType = type;
    }

    // Read after the limit is set, so the records receive the label already cut to the file
    // system's length.
    const QString label = page->m_labelEdit->text();
    WriteVolumeLabelField(m_displayRecord, label);
    WriteVolumeLabelField(m_requestRecord, label);

    QString letter = page->m_driveLetterBox->currentText();
    if (letter == tr("None"))
        letter.clear();
    DriveRoot::writeLetter(m_displayRecord, letter);
    DriveRoot::writeLetter(m_requestRecord, letter);

    const QString className = page->m_partitionTypeBox->currentText();
    if (className == tr("Primary")) {
        m_displayRecord.PartitionClass = PC_Primary;
        m_requestRecord.PartitionClass = PC_Primary;
    } else if (className == tr("Logical")) {
        m_displayRecord.PartitionClass = PC_Logical;
        m_requestRecord.PartitionClass = PC_Logical;
    }

    // Counts are in 512-byte sectors: 4K is 8 sectors, 8 * 512 = 4096 bytes. These texts are
    // compared untranslated, and a text not found here keeps the previous cluster size.
    static const struct {
        const char *text;
        quint32 sectors;
    } kClusters[] = {{"512Bytes", 1}, {"1K", 2}, {"2K", 4}, {"4K", 8}, {"8K", 16}, {"16K", 32}, {"32K", 64}, {"64K", 128}};
    const QString cluster = page->m_clusterBox->currentText();
    if (cluster == tr("Default")) {
        m_sectorsPerCluster = m_clusterDefault;
    } else {
        for (const auto &c : kClusters) {
            if (cluster == QLatin1String(c.text))
                m_sectorsPerCluster = c.sectors;
        }
    }

    if (m_regionBlock) {
        m_regionBlock->setPartitionInfo(m_displayRecord);
        m_regionBlock->repaint();
    }
}

// ---- review --------------------------------------------------------------------------------

void CWizardCreatPartition::enterConfirmPage()
{
    // The cluster box has no connection to updataAttribute(), so a cluster chosen last is picked
    // up here. Without this call the request would carry the earlier one.
    updataAttribute();
    // Built anew at each forward visit, since the selected disk may have changed; the old bar has
    // to go first or two would share the area.
    delete m_beforeBar;
    // value() yields an empty list when the disk index is out of range, where at() would assert.
    m_beforeBar = reviewBar(m_confirmPage->m_beforeArea, diskCaption(m_selectDisk), m_diskPartList.value(m_selectDisk),
                            m_selectDisk);
    m_confirmPage->m_summary->setPlainText(summaryText());
    moveDiskBarTo(m_confirmPage->m_afterArea);
}

QString CWizardCreatPartition::summaryText() const
{
    // Converts sectors to bytes for display: 2097152 sectors of 512 bytes are 1073741824 bytes.
    // 512 is the fallback when there is no engine object.
    const quint64 bytes = m_newLength * (G_PVL ? G_PVL->getBytesPerSector(m_selectDisk) : 512);
    const QString letter = DriveRoot::letterOf(m_displayRecord);
    QStringList lines;
    lines << tr("Partition Type: %1").arg(GetFileSystemName(int(m_displayRecord.PartitionType)))
          << tr("Hard Disk Drive: Disk%1").arg(m_selectDisk)
          << tr("Partition Size: %1").arg(FormatDiskSize(qint64(bytes), qint64(bytes)))
          << tr("Drive Letter: ") + (letter.isEmpty() ? tr("None") : letter)
          << tr("Volume: ") + GetVolumeLabelText(m_displayRecord)
          << tr("File Type: %1").arg(GetPartitionClassName(m_displayRecord.PartitionClass));
    return lines.join(QLatin1Char('\n'));
}
