/*
 * Takes the user through choosing a source and a destination over cached disk records, then turns
 * the choices into a copy request. Clicks on the disk bars reach slotSetNextButton, which stores
 * cached disk and record indexes and part of m_newPartition; updataAttribute fills in more when
 * the review page opens, and copyRequest reads the result. initializePage sets a page up on the
 * way forward and cleanupPage undoes it on the way back, so a change to one often needs a matching
 * change in the other. The source check and the copy share the progress counters, which are
 * therefore cleared between them.
 */
#include "CWizardCopyPartition.h"

#include "CCommFunction.h"
#include "CConfirmDialog.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "NotifySink.h"
#include "PartitionRoom.h"
#include "VolumeLabel.h"
#include "checkDiskPageWizard.h"
#include "checkPartThread.h"
#include "confirmCopyWizard.h"
#include "copyThread.h"
#include "finishCopyWizard.h"
#include "partitionTypeCopyWizard.h"
#include "progressCopyWizard.h"
#include "selectDestPartitionWizard.h"
#include "selectSrcPartitionWizard.h"
#include "startPageCopyWizard.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTextEdit>

#include <cstring>

namespace {

// Size of the label field in UTF-16 units, not bytes: a field of 64 bytes would give 32.
const int kLabelUnits = int(sizeof(PartitionInfo::VolumeLabel) / sizeof(char16_t));

} // namespace

CWizardCopyPartition::CWizardCopyPartition(QWidget *parent)
    : CWizardFrame(parent)
{
    initFrame(tr("Copy Partition Wizard"));
    // Cleared as raw memory, so a choice not yet made reads as zero: no length, no letter, an
    // empty label.
    std::memset(&m_newPartition, 0, sizeof m_newPartition);
    takeDiskCopies();

    m_startPage = new startPageCopyWizard(this);
    m_sourcePage = new selectSrcPartitionWizard(this);
    m_destPage = new selectDestPartitionWizard(this);
    m_checkPage = new checkDiskPageWizard(this);
    m_propertiesPage = new partitionTypeCopyWizard(this);
    m_confirmPage = new confirmCopyWizard(this);
    m_progressPage = new progressCopyWizard(this);
    m_finishPage = new finishCopyWizard(this);
    m_copyThread = new copyThread(this);
    setWorker(m_copyThread);
    m_checkThread = new checkPartThread(this);
    m_checkSink = m_checkThread->sink();
    setProgressBars(m_progressPage->m_totalBar, m_progressPage->m_currentBar);

    // Shortcuts to the pages' widgets. Index i stands for cached disk i in the bar lists and in
    // the destination holders, and the filters below rely on that.
    m_sourceHolders = m_sourcePage->m_holders;
    m_sourceBars = m_sourcePage->m_bars;
    m_destHolders = m_destPage->m_holders;
    m_destBars = m_destPage->m_bars;
    m_destHint = m_destPage->m_hintLabel;
    m_destSpacer = m_destPage->m_spacerLabel;
    m_destWarning = m_destPage->m_warningLabel;

    // These ids appear as plain numbers in next, initializePage, cleanupPage, closeEvent,
    // isChoicePage, updateSummary, slotSetNextButton and slotCheckReslut; renumbering a page means
    // changing them there too.
    setPage(0, m_startPage);
    setPage(1, m_sourcePage);
    setPage(2, m_checkPage);
    setPage(3, m_destPage);
    setPage(4, m_propertiesPage);
    setPage(5, m_confirmPage);
    setPage(6, m_progressPage);
    setPage(7, m_finishPage);
    setPageRoles({1, 6, 7, 1, 5});
    setFrameTexts({tr("Are you sure you want to exit the wizard?"), QString(), tr("Failed to create a copy!"),
                   tr("Failed to create a copy %1. Please click Close to exit."), false});
    connectFrame();

    // With Qt's default connection type, a signal emitted on another thread is queued to the
    // wizard's thread, so these slots may touch widgets.
    connect(m_checkThread, &checkPartThread::sendSignalCheckFinish, this, &CWizardCopyPartition::slotCheckReslut);
    connect(m_checkSink, &NotifySink::OpBegin, this, &CWizardCopyPartition::slotUpdateCheckProgressBar);
    connect(m_checkSink, &NotifySink::OpEnd, this, &CWizardCopyPartition::slotUpdateCheckProgressBarEnd);
    connect(m_checkSink, &NotifySink::OpInitProgress, this, &CWizardCopyPartition::slotUpdateCheckProgressBarInit);
    connect(m_checkSink, &NotifySink::OpProgress, this, &CWizardCopyPartition::slotUpdateCheckProgressBarAdd);
    connect(m_checkSink, &NotifySink::sendTextInfo, this, &CWizardCopyPartition::slotUpdateCHeckTextInfo);
    connect(m_checkThread, &checkPartThread::signalText, this, &CWizardCopyPartition::slotUpdateEditText);
    connect(m_propertiesPage->m_labelEdit, &QLineEdit::textChanged, this, &CWizardCopyPartition::slotUpdataAttribute);
    // textEdited comes from the user only, never from the default set below.
    connect(m_propertiesPage->m_labelEdit, &QLineEdit::textEdited, this, [this] { m_labelTyped = true; });
    connect(m_propertiesPage->m_letterBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CWizardCopyPartition::slotUpdataAttribute);

    // One slot serves both selection pages and tells them apart by currentId. The loop counts
    // destination bars but also indexes the source bars, so there must be at least as many of
    // those.
    for (int i = 0; i < m_destBars.size(); ++i) {
        connect(m_destBars.at(i)->m_label, &CDiskBarLabel::FocusMe, this, &CWizardCopyPartition::slotSetNextButton);
        connect(m_destBars.at(i), &CDiskBar::FocusWidget, this, &CWizardCopyPartition::slotSetNextButton);
        connect(m_sourceBars.at(i)->m_label, &CDiskBarLabel::FocusMe, this, &CWizardCopyPartition::slotSetNextButton);
        connect(m_sourceBars.at(i), &CDiskBar::FocusWidget, this, &CWizardCopyPartition::slotSetNextButton);
    }
}

CWizardCopyPartition::~CWizardCopyPartition()
{
    // The workers read this wizard's choices; neither may outlive them.
    if (m_worker)
        m_worker->wait();
    // Deleted here, while this class's members still exist, and not left to QObject's deletion of
    // children, which runs after they are gone.
    delete m_checkThread;
}

// ---- what was chosen -----------------------------------------------------------------------

int CWizardCopyPartition::engineDiskNumber(int cachedDisk) const
{
    // The number comes from the disk's own first record, since a cached position need not equal
    // the engine's number. An index out of range or a disk without records asks G_PVL, and with no
    // engine object the index itself is returned.
    if (cachedDisk >= 0 && cachedDisk < m_diskPartList.size() && !m_diskPartList.at(cachedDisk).isEmpty())
        return int(m_diskPartList.at(cachedDisk).first().disk_num);
    return G_PVL ? G_PVL->getDiskId(cachedDisk) : cachedDisk;
}

// Joins two records: the region says where the copy goes, m_newPartition says what it is.
// slotSetNextButton must have set the length and type, and updataAttribute the class, label and
// letter; until then those fields are zero.
CopyPartitionParam CWizardCopyPartition::copyRequest() const
{
    const PartitionInfo region = destinationRecord();
    const PartitionInfo copy = m_newPartition;
    CopyPartitionParam param;
    std::memset(&param, 0, sizeof param);
    param.DestinationDisk = region.disk_num;
    param.DestinationPart = region.part_num;
    param.StartOffSet = region.StartingOffset;
    // The copy's length, not the region's: a source of 300000 sectors going into a region of
    // 500000 asks for 300000.
    param.PartitionLenght = copy.PartitionLength;
    param.PartitionType = PartitionTypeToFlag(int(copy.PartitionType));
    param.PartitionClass = copy.PartitionClass;
    // Copies the whole label field, so PartitionVolume must be at least as large as VolumeLabel.
    std::memcpy(param.PartitionVolume, copy.VolumeLabel, sizeof copy.VolumeLabel);
    param.PartitionDriver = copy.DriveLetter[0];
    return param;
}

// An equal size counts as well, despite the name. The source disk itself is passed over, which is
// why fewer than two disks can never be enough.
bool CWizardCopyPartition::hasLargerDisk() const
{
    if (!G_PVL || m_diskCount < 2)
        return false;
    const qint64 source = qint64(G_PVL->getDiskTotalBytes(m_sourceDisk));
    for (int i = 0; i < m_diskCount; ++i) {
        if (i != m_sourceDisk && qint64(G_PVL->getDiskTotalBytes(i)) >= source)
            return true;
    }
    return false;
}

// Looks at the unallocated records of all cached disks, the source's own included. Lengths are in
// sectors and an exact fit is enough. It reads sourceRecord(), so the source indexes must be set
// first.
bool CWizardCopyPartition::hasRoomForCopy() const
{
    const qint64 length = qint64(sourceRecord().PartitionLength);
    for (const QVector<PartitionInfo> &records : m_diskPartList) {
        for (const PartitionInfo &r : records) {
            if (r.PartitionType == PSI_Unallocated && qint64(r.PartitionLength) >= length)
                return true;
        }
    }
    return false;
}

// Starts from the source disk's records, because a disk copy carries them over, and adds the extra
// space of a larger destination at the end. Disk sizes come in bytes and are divided by the
// destination's sector size to match the records, which count sectors. The result also stays in
// m_afterLayout, which the review page draws.
QVector<PartitionInfo> CWizardCopyPartition::buildDiskCopyLayout()
{
    m_afterLayout.clear();
    const qint64 bps = bytesPerSectorOf(m_destDisk);
    const qint64 c = cylinderOf(m_destDisk);
    const qint64 S = G_PVL ? qint64(G_PVL->getDiskTotalBytes(m_sourceDisk)) : 0;
    const qint64 D = G_PVL ? qint64(G_PVL->getDiskTotalBytes(m_destDisk)) : 0;
    const qint64 diff = D - S;
    m_scratchRecords = m_diskPartList.value(m_sourceDisk);
    const int n = m_scratchRecords.size();
    // Extra space under one cylinder is not drawn. With 512-byte sectors and a cylinder of 16065
    // sectors, a destination 4 MB larger has 4194304 / 512 = 8192 extra sectors, so the source's
    // layout is used unchanged. An empty record list also ends here, which keeps last() away from
    // an empty vector.
    if (diff / bps < c || n == 0) {
        m_afterLayout = m_scratchRecords;
    } else if (m_scratchRecords.last().PartitionType == PSI_Unallocated) {
        m_afterLayout = m_scratchRecords;
        PartitionInfo &last = m_afterLayout.last();
        // A single unallocated record is a wholly empty disk, so it becomes the full destination;
        // with other records before it, the trailing gap just grows by the difference.
        if (n == 1)
            last.PartitionLength = quint64(D / bps);
        else
            last.PartitionLength += quint64(diff / bps);
        last.PartitionType = PSI_Unallocated;
    } else {
        m_afterLayout = m_scratchRecords;
        PartitionInfo rest;
        std::memset(&rest, 0, sizeof rest);
        // The new gap begins where the source disk ends: 1000000 sectors on the source and 1200000
        // on the destination give a start of 1000000 and a length of 200000.
        rest.StartingOffset = quint64(S / bps);
        rest.PartitionLength = quint64(diff / bps);
        rest.FreeSectors = diff / bps;
        rest.PartitionType = PSI_Unallocated;
        m_afterLayout.append(rest);
    }
    return m_afterLayout;
}

// Returns the destination's records with the chosen region replaced by the copy, which is the
// source's record with a new start, label and letter. Records before it keep their places, so the
// copy sits at index m_destRecord; blockOfRecord later finds its block by that index.
QVector<PartitionInfo> CWizardCopyPartition::buildPartitionCopyLayout()
{
    m_afterLayout.clear();
    const PartitionInfo source = sourceRecord();
    const PartitionInfo region = destinationRecord();
    const qint64 length = qint64(source.PartitionLength);
    const qint64 c = cylinderOf(m_destDisk);

    PartitionInfo copy = source;
    copy.StartingOffset = region.StartingOffset;
    WriteVolumeLabelField(copy, m_propertiesPage->m_labelEdit->text().trimmed());
    QString letter;
    // A source without a letter gives a copy without one. Otherwise the first free letter is
    // taken, and an empty list leaves the copy with none.
    if (source.DriveLetter[0] != 0) {
        m_commFunction->updateAvailableDriveLetters();
        const QVector<QString> free = m_commFunction->getAvailableDriveLetters();
        if (!free.isEmpty())
            letter = free.first();
    }
    DriveRoot::writeLetter(copy, letter);

    m_scratchRecords = m_diskPartList.value(m_destDisk);
    for (int i = 0; i < m_scratchRecords.size(); ++i) {
        if (i != m_destRecord) {
            m_afterLayout.append(m_scratchRecords.at(i));
            continue;
        }
        m_afterLayout.append(copy);
        // The rest of the region becomes a gap of its own only when it exceeds one cylinder. With
        // 16065 sectors per cylinder, a source of 300000 in a region of 500000 leaves a gap of
        // 200000; in a region of 310000 the remaining 10000 are not drawn.
        if (qint64(region.PartitionLength) - length > c) {
            PartitionInfo rest = region;
            rest.StartingOffset = region.StartingOffset + quint64(length);
            rest.PartitionLength = region.PartitionLength - quint64(length);
            m_afterLayout.append(rest);
        }
    }
    return m_afterLayout;
}

// Hides the source disk and, when the engine can give sizes, the disks smaller than it. Nothing is
// shown again here: cleanupPage does that for page 3, so another source starts from the full list.
void CWizardCopyPartition::filterDiskTargets()
{
    const qint64 source = G_PVL ? qint64(G_PVL->getDiskTotalBytes(m_sourceDisk)) : 0;
    for (int i = 0; i < m_destHolders.size(); ++i) {
        if (i == m_sourceDisk || (G_PVL && qint64(G_PVL->getDiskTotalBytes(i)) < source)) {
            m_destHolders.at(i)->hide();
            m_destBars.at(i)->hide();
        }
    }
}

// Hides a disk unless one of its gaps alone is long enough. Gaps are not added up: two of 200000
// sectors do not hold a source of 300000. The source's own disk remains a target if it has room.
void CWizardCopyPartition::filterPartitionTargets()
{
    const qint64 length = qint64(sourceRecord().PartitionLength);
    for (int i = 0; i < m_destHolders.size(); ++i) {
        bool room = false;
        for (const PartitionInfo &r : m_diskPartList.value(i))
            room = room || (r.PartitionType == PSI_Unallocated && qint64(r.PartitionLength) >= length);
        if (!room) {
            m_destHolders.at(i)->hide();
            m_destBars.at(i)->hide();
        }
    }
}

// Writes into the summary box of the page now shown and does nothing on pages other than 5 and 6.
// For a partition copy it prints m_newPartition, so updataAttribute has to run before it.
void CWizardCopyPartition::updateSummary()
{
    QTextEdit *box = nullptr;
    if (currentId() == 5)
        box = m_confirmPage->m_summary;
    else if (currentId() == 6)
        box = m_progressPage->m_summary;
    if (!box)
        return;
    const QString disks = tr("Hard Disk Drive: Disk%1").arg(m_sourceDisk) + QStringLiteral("-->")
        + tr("Hard Disk Drive: Disk%1").arg(m_destDisk);
    box->clear();
    if (m_mode == DiskCopy) {
        box->append(disks);
        return;
    }
    // Sectors to bytes, taking 512 per sector when there is no engine: 2097152 sectors give
    // 1073741824 bytes, which is 1 GB.
    const qint64 bytes = qint64(m_newPartition.PartitionLength) * qint64(G_PVL ? G_PVL->getBytesPerSector(m_destDisk) : 512);
    const QString letter = DriveRoot::letterOf(m_newPartition);
    box->append(tr("Partition Type: %1").arg(GetFileSystemName(int(m_newPartition.PartitionType))));
    box->append(disks);
    box->append(tr("Partition Size: %1").arg(FormatDiskSize(bytes, bytes)));
    box->append(tr("Drive Letter: ") + (letter.isEmpty() ? tr("None") : letter));
    box->append(tr("Volume: ") + GetVolumeLabelText(m_newPartition));
    box->append(tr("File Type: %1").arg(GetPartitionClassName(m_newPartition.PartitionClass)));
}

// ---- selection -----------------------------------------------------------------------------

void CWizardCopyPartition::unmarkSourceBlock()
{
    if (CDiskWidget *w = blockOfRecord(m_sourceBars.value(m_sourceDisk), m_sourceRecord)) {
        w->m_selected = false;
        w->repaint();
    }
}

// Handles a click on a disk or a partition, where a negative part means the whole disk. On page 1
// it chooses the source and, with it, the copy mode; on page 3 it chooses the destination. Next is
// enabled only for a choice that can be copied.
void CWizardCopyPartition::slotSetNextButton(int disk, int part)
{
    if (disk < 0 || disk >= m_sourceBars.size() || disk >= m_destBars.size())
        return;
    clearOtherBars(m_sourceBars.toList(), disk);
    QAbstractButton *nextButton = button(QWizard::NextButton);

    if (currentId() == 1) {
        // Stored before the tests below, because hasLargerDisk, hasRoomForCopy and sourceRecord
        // all read it. A refused choice stays stored too; the disabled Next button is what stops
        // it.
        m_sourceDisk = disk;
        if (part < 0) {
            m_mode = DiskCopy;
            if (!hasLargerDisk()) {
                CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Partition Wizard"),
                                 tr("Sorry, Copy Disk cannot continue."),
                                 tr("There is no hard disk that is large enough to create a copy of the source "
                                    "disk. Please click Close to exit."),
                                 tr("Close"));
                box.exec();
                m_sourceBars.at(disk)->m_label->setNormalStyle();
                nextButton->setEnabled(false);
            } else {
                nextButton->setEnabled(true);
            }
            return;
        }
        m_mode = PartitionCopy;
        m_sourceRecord = part;
        m_commFunction->setCheckDiskNum(disk);
        m_commFunction->setCheckPartNum(part);
        if (!hasRoomForCopy()) {
            CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Partition Wizard"),
                             tr("Sorry, Copy Partition cannot continue ."),
                             tr("There is no enough unallocated space to create a copy of the source partition. "
                                "Please spare enough unallocated space and try again."),
                             tr("Close"));
            box.exec();
            unmarkSourceBlock();
            // The press that chose the block marks it once this slot returns.
            QMetaObject::invokeMethod(this, [this] { unmarkSourceBlock(); }, Qt::QueuedConnection);
            nextButton->setEnabled(false);
            return;
        }
        // A gap or an unformatted partition cannot be a source; other types may go on.
        const quint32 type = sourceRecord().PartitionType;
        nextButton->setEnabled(type != PSI_Unallocated && type != PSI_Unformatted);
        return;
    }

    if (currentId() == 3) {
        if (m_mode == DiskCopy) {
            m_destDisk = disk;
            // An equal size is enough, and without an engine no disk fits.
            const bool fits = G_PVL && qint64(G_PVL->getDiskTotalBytes(disk)) >= qint64(G_PVL->getDiskTotalBytes(m_sourceDisk));
            nextButton->setEnabled(disk != m_sourceDisk && fits);
        } else if (part >= 0) {
            // A press that names no region does not get here, so in a partition copy it leaves the
            // destination and the Next button as they were.
            m_destDisk = disk;
            m_destRecord = part;
            const PartitionInfo source = sourceRecord();
            const PartitionInfo region = destinationRecord();
            // The copy's length is set nowhere else. It is stored before the fit is tested, so a
            // region that is too small is held back by the Next button and not by this record.
            m_newPartition.PartitionLength = source.PartitionLength;
            // The copy keeps the source's file system; the properties page can only confirm it,
            // and a hidden source has no name there to map back.
            m_newPartition.PartitionType = source.PartitionType;
            if (qint64(region.PartitionLength) < qint64(source.PartitionLength)
                || region.PartitionType != PSI_Unallocated) {
                nextButton->setEnabled(false);
            } else {
                // The mask stays 0 without an engine, which leaves Next off. For a region exactly
                // as long as a source of 300000 sectors, a track of 63 would bring a logical copy
                // to 300063, so only the primary class can remain.
                quint32 classes = 0;
                if (G_PVL)
                    G_PVL->OpGetSupportPartitionClass(int(region.disk_num), int(region.part_num), &classes);
                // A logical copy needs its EBR's track as well as the source's length.
                classes = PartitionRoom::classesThatHold(classes, qint64(region.PartitionLength),
                                                         qint64(source.PartitionLength), trackOf(disk));
                nextButton->setEnabled((classes & (PC_Primary | PC_Logical)) != 0);
            }
        }
        clearOtherBars(m_destBars.toList(), disk);
    }
}

// ---- pages ---------------------------------------------------------------------------------

void CWizardCopyPartition::next()
{
    // The cases go by the page now shown. For pages 3 and 4 this only sets state and does not move
    // the wizard; ids without a case are left to the frame.
    const int id = currentId();
    switch (id) {
    case 2:
        // Backward the check page is passed through on to the source; forward the source is
        // checked here and slotCheckReslut moves on.
        if (!m_checkSkip) {
            // cleanupPage clears the flag for page 3 when the check page lies on the way back.
            // Setting it again before the step back makes the following forward visit run the
            // check.
            m_checkSkip = true;
            QWizard::back();
        } else {
            startCheck();
        }
        return;
    case 3:
        // slotSetNextButton turns Next on again once the chosen disk or region fits.
        button(QWizard::NextButton)->setEnabled(false);
        button(QWizard::BackButton)->setEnabled(true);
        button(QWizard::CancelButton)->setFocus(Qt::OtherFocusReason);
        return;
    case 4:
        // From here on, edits redraw the preview. Before this, the change signals sent while
        // initializePage fills the boxes are ignored.
        m_propertiesReady = true;
        return;
    default:
        CWizardFrame::next();
        return;
    }
}

// QWizard calls this on the way forward, when currentId is already the new page, and calls it
// again when a page left by Back is entered anew. Page contents are therefore rebuilt from the
// stored choices each time.
void CWizardCopyPartition::initializePage(int id)
{
    switch (id) {
    case 2:
        m_checkPage->m_text->clear();
        break;
    case 3:
        if (m_mode == DiskCopy) {
            m_destPage->setSubTitle(tr("Here you can indicate the location where you want to create a copy of the hard disk."));
            m_destHint->setText(tr("Click Next to review the changes, or click Cancel to exit."));
            m_destSpacer->show();
            m_destWarning->show();
            for (CDiskBar *bar : qAsConst(m_destBars))
                bar->setEditable(false);
            filterDiskTargets();
        } else {
            m_destPage->setSubTitle(tr("Here you can indicate the location where you want to create a copy of selected partition."));
            m_destHint->setText(tr("Click Next to set new partition size, or click Cancel to exit."));
            m_destSpacer->hide();
            m_destWarning->hide();
            button(QWizard::NextButton)->setEnabled(false);
            for (CDiskBar *bar : qAsConst(m_destBars))
                bar->setEditable(true);
            filterPartitionTargets();
        }
        break;
    case 4: {
        const PartitionInfo source = sourceRecord();
        QComboBox *letters = m_propertiesPage->m_letterBox;
        letters->clear();
        // This branch adds the untranslated text and the other one the translated text, so code
        // that reads the box has to accept both.
        if (source.DriveLetter[0] == 0) {
            letters->addItem(QStringLiteral("None"));
            letters->setEnabled(false);
        } else {
            m_commFunction->updateAvailableDriveLetters();
            letters->addItem(tr("None"));
            for (const QString &letter : m_commFunction->getAvailableDriveLetters())
                letters->addItem(letter);
            // Entry 0 is the one for no letter, so entry 1 is the first free letter, the same one
            // buildPartitionCopyLayout gives the copy.
            letters->setCurrentIndex(1);
            letters->setEnabled(true);
        }
        QLineEdit *label = m_propertiesPage->m_labelEdit;
        // A source on C gives "Copy of C". Setting the text here emits textChanged but not
        // textEdited, so the default never counts as typed.
        if (!m_labelTyped)
            label->setText(tr("Copy of ") + (source.DriveLetter[0] ? QString(QLatin1Char(source.DriveLetter[0])) : QString()));
        // setMaxLength also cuts text that is already too long, such as a label typed for an
        // earlier source. FAT allows 11 characters and NTFS 32; for other types the field's size
        // is the bound, with one unit left free.
        if (source.PartitionType == PSI_FAT16 || source.PartitionType == PSI_FAT32)
            label->setMaxLength(11);
        else if (source.PartitionType == PSI_NTFS)
            label->setMaxLength(32);
        else
            label->setMaxLength(kLabelUnits - 1);

        // Has to follow the label setup, since the layout takes its label from the edit box. Once
        // the old bar is deleted, m_afterBarBlocks and m_newPartitionBlock point into freed
        // widgets until they are set again below.
        buildPartitionCopyLayout();
        delete m_propertiesAfterBar;
        m_propertiesAfterBar = reviewBar(m_propertiesPage->m_barHolder, diskCaption(m_destDisk), m_afterLayout, m_destDisk);
        m_propertiesPage->m_barHolder->setEnabled(false);
        m_afterBarBlocks = m_propertiesAfterBar->m_widgets;
        m_newPartitionBlock = blockOfRecord(m_propertiesAfterBar, m_destRecord);

        QComboBox *fileSystem = m_propertiesPage->m_fileSystemBox;
        fileSystem->clear();
        fileSystem->addItem(GetPartitionTypeName(int(source.PartitionType)));
        // Switched off because the copy keeps the source's file system; updataAttribute still
        // reads the text back.
        fileSystem->setEnabled(false);
        // Only the classes the region can hold the copy as, so that the first one offered copies.
        m_classNames = PartitionRoom::classesThatHold(
            m_commFunction->getSupportPartitionClassList(m_destDisk, m_destRecord),
            qint64(destinationRecord().PartitionLength), qint64(source.PartitionLength), trackOf(m_destDisk));
        m_propertiesPage->m_classBox->clear();
        for (const QString &name : qAsConst(m_classNames))
            m_propertiesPage->m_classBox->addItem(name);
        QComboBox *cluster = m_propertiesPage->m_clusterBox;
        cluster->clear();
        cluster->addItem(GetClusterSizeText(G_PVL ? G_PVL->getSectorsPerCluster(int(source.disk_num), int(source.part_num)) : -1));
        cluster->setEnabled(false);
        break;
    }
    case 5: {
        // The before view: the destination as it is now.
        const QString caption = QStringLiteral("  Disk%1 ").arg(m_destDisk)
            + QString::number(double(G_PVL ? G_PVL->getDiskTotalBytes(m_destDisk) : 0) / 1024 / 1024 / 1024, 'f', 2)
            + QStringLiteral(" GB");
        // In a partition copy this bar shows the disk before the copy, despite its name; the after
        // view is then the preview bar from the properties page.
        delete m_confirmAfterBar;
        m_confirmAfterBar = nullptr;
        if (m_mode == DiskCopy) {
            // Borrows the destination page's own bar for the before view. cleanupPage gives it
            // back for page 5; otherwise the destination page would be left without it.
            CDiskBar *before = m_destBars.value(m_destDisk);
            if (before) {
                before->setParent(m_confirmPage->m_beforeHolder);
                before->move(0, 0);
                before->setEnabled(false);
                before->show();
            }
            buildDiskCopyLayout();
            m_confirmAfterBar = reviewBar(m_confirmPage->m_afterHolder, caption, m_afterLayout, m_sourceDisk);
        } else {
            m_confirmAfterBar = reviewBar(m_confirmPage->m_beforeHolder, caption, m_diskPartList.value(m_destDisk),
                                          m_destDisk);
            if (m_propertiesAfterBar) {
                // The preview bar is moved here, not drawn anew, so the review shows what the
                // properties page showed.
                m_propertiesAfterBar->setParent(m_confirmPage->m_afterHolder);
                m_propertiesAfterBar->move(0, 0);
                m_propertiesAfterBar->setEnabled(false);
                m_propertiesAfterBar->show();
            }
            // Must come before updateSummary, which prints m_newPartition. This is also where the
            // class, label and letter for copyRequest are filled in.
            updataAttribute();
        }
        updateSummary();
        break;
    }
    case 6:
        updateSummary();
        break;
    case 7:
        if (m_mode == DiskCopy) {
            m_finishPage->setTitle(tr("Copy Disk Finished"));
            m_finishPage->m_firstLabel->setText(tr("Congratulations,you have successfully copied selected disk!"));
            m_finishPage->m_secondLabel->setText(tr("Please click Finish to exit Copy Disk Wizard."));
        } else {
            m_finishPage->setTitle(tr("Copy Partition Finished"));
            m_finishPage->m_firstLabel->setText(tr("Congratulations,you have successfully copied selected partition!"));
            m_finishPage->m_secondLabel->setText(tr("Please click Finish to exit Copy partition Wizard."));
        }
        break;
    default:
        break;
    }
}

// Returns the destination bar to its own page and lifts the disabling done for the review. With
// reload the bar is filled again from the cached records; without it the contents stay, which is
// enough when the bar was only borrowed.
void CWizardCopyPartition::putBackDestinationBar(bool reload)
{
    CDiskBar *bar = m_destBars.value(m_destDisk);
    QLabel *holder = m_destHolders.value(m_destDisk);
    if (!bar || !holder)
        return;
    // Changing a widget's parent hides it, so show() has to follow. The other bar moves in this
    // class do the same.
    bar->setParent(holder);
    bar->move(0, 0);
    if (reload) {
        bar->setDisk(m_diskPartList.value(m_destDisk), m_destDisk);
        bar->setResizable(false);
    }
    bar->setEnabled(true);
    bar->show();
    holder->setEnabled(true);
}

// QWizard calls this for the page being left by Back, while that page is still the last entry in
// visitedPages.
void CWizardCopyPartition::cleanupPage(int id)
{
    switch (id) {
    case 1:
        unmarkSourceBlock();
        break;
    case 2:
        m_checkPage->m_text->clear();
        break;
    case 3: {
        // Back from here passes through the check page only when it was passed on the way in.
        const QList<int> visited = visitedPages();
        // With pages 0, 1, 2 and 3 visited, the last but one is 2, so the flag becomes false and
        // next() steps back over the check page. If page 3 was reached without page 2, the flag is
        // true.
        m_checkSkip = !(visited.size() >= 2 && visited.at(visited.size() - 2) == 2);
        // Undoes the filters, as another source may suit other disks.
        for (int i = 0; i < m_destHolders.size(); ++i) {
            m_destHolders.at(i)->show();
            m_destBars.at(i)->show();
        }
        if (m_mode == PartitionCopy)
            unmarkSourceBlock();
        break;
    }
    case 4:
        putBackDestinationBar(true);
        // Stops slotUpdataAttribute from reacting when page 4 is filled again.
        m_propertiesReady = false;
        break;
    case 5:
        if (m_mode == DiskCopy) {
            putBackDestinationBar(false);
        } else if (m_propertiesAfterBar) {
            // Back on the properties page the preview stays a picture: a drag there would
            // change nothing that is sent.
            m_propertiesAfterBar->setParent(m_propertiesPage->m_barHolder);
            m_propertiesAfterBar->move(0, 0);
            m_propertiesAfterBar->show();
        }
        break;
    default:
        break;
    }
}

// Reads the properties page back into m_newPartition. Type and class are matched against fixed
// English names, and a text that matches none leaves the field as it was; for the type that is the
// source's, stored by slotSetNextButton. The length is not touched.
void CWizardCopyPartition::updataAttribute()
{
    const QString fs = m_propertiesPage->m_fileSystemBox->currentText();
    if (fs == QLatin1String("NTFS"))
        m_newPartition.PartitionType = PSI_NTFS;
    else if (fs == QLatin1String("FAT32"))
        m_newPartition.PartitionType = PSI_FAT32;
    else if (fs == QLatin1String("FAT16"))
        m_newPartition.PartitionType = PSI_FAT16;
    else if (fs == QLatin1String("Unformatted"))
        m_newPartition.PartitionType = PSI_Unformatted;

    WriteVolumeLabelField(m_newPartition, m_propertiesPage->m_labelEdit->text());

    const QString letter = m_propertiesPage->m_letterBox->currentText();
    DriveRoot::writeLetter(m_newPartition, letter == tr("None") || letter == QLatin1String("None") ? QString() : letter);

    const QString cls = m_propertiesPage->m_classBox->currentText();
    if (cls == QLatin1String("Primary"))
        m_newPartition.PartitionClass = PC_Primary;
    else if (cls == QLatin1String("Logical"))
        m_newPartition.PartitionClass = PC_Logical;
}

// Redraws the copy's block in the preview and leaves m_newPartition alone; updataAttribute fills
// that for the review. Each call starts from the source record, so earlier edits do not pile up.
void CWizardCopyPartition::slotUpdataAttribute()
{
    if (!m_propertiesReady || !m_propertiesAfterBar)
        return;
    PartitionInfo preview = sourceRecord();
    preview.StartingOffset = destinationRecord().StartingOffset;
    WriteVolumeLabelField(preview, m_propertiesPage->m_labelEdit->text());
    // "None" is the entry for no letter, not a letter.
    const QString letter = m_propertiesPage->m_letterBox->currentText();
    DriveRoot::writeLetter(preview, letter == tr("None") || letter == QLatin1String("None") ? QString() : letter);
    CDiskWidget *block = blockOfRecord(m_propertiesAfterBar, m_destRecord);
    if (!block)
        return;
    block->setPartitionInfo(preview);
    m_newPartitionBlock = block;
    block->repaint();
}

// ---- progress, restart, close --------------------------------------------------------------

void CWizardCopyPartition::slotUpdateProgressBarAdd(long steps)
{
    // The base call comes first so that the values logged below include this step.
    CWizardFrame::slotUpdateProgressBarAdd(steps);
    G_LogInfo.info(QStringLiteral("WizardCopyPartition::slotUpdateProgressBarAdd() [currentValue] %1 ")
                       .arg(m_progressPage->m_totalBar->value()));
    G_LogInfo.info(QStringLiteral("WizardCopyPartition::slotUpdateProgressBarAdd() [addNum] %1 ").arg(steps));
    G_LogInfo.info(QStringLiteral("WizardCopyPartition::slotUpdateProgressBarAdd() [m_addNum] %1 ")
                       .arg(m_progressSum, 0, 'g', QLocale::FloatingPointShortest));
}

void CWizardCopyPartition::slotUpdateProgressBarEnd()
{
    CWizardFrame::slotUpdateProgressBarEnd();
    G_LogInfo.info(QStringLiteral("WizardCopyPartition::slotUpdateProgressBarend()"));
}

void CWizardCopyPartition::slotRestartMessageBox()
{
    // Set before the base call, so that a slotShowFinishPage arriving meanwhile is already held
    // back. It stays set for the rest of the wizard's life.
    m_finishHold = true;
    CWizardFrame::slotRestartMessageBox();
}

void CWizardCopyPartition::slotShowFinishPage()
{
    if (!m_finishHold)
        QWizard::next();
}

// Pages where closing asks first. Pages 2 and 6 are left out because closeEvent decides there by
// the Cancel button.
bool CWizardCopyPartition::isChoicePage(int id) const
{
    return id == 1 || id == 3 || id == 4 || id == 5;
}

void CWizardCopyPartition::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    const int id = currentId();
    if (id == 2 || id == 6) {
        // The state of Cancel doubles as the sign that work is running: startCheck turns it off,
        // and slotCheckReslut turns it on again.
        if (button(QWizard::CancelButton)->isEnabled())
            event->accept();
        else
            event->ignore();
        return;
    }
    if (isChoicePage(id)) {
        if (askExit())
            event->accept();
        else
            event->ignore();
        return;
    }
    // The welcome and finish pages close without a question.
    event->accept();
}

// ---- the pre-copy check --------------------------------------------------------------------

void CWizardCopyPartition::slotUpdateCheckProgressBar()
{
    m_checkPage->m_totalBar->setValue(0);
    m_checkPage->m_currentBar->setValue(0);
}

void CWizardCopyPartition::slotUpdateCheckProgressBarInit(long total)
{
    m_progressTotal = int(total);
}

void CWizardCopyPartition::slotUpdateCheckProgressBarAdd(long steps)
{
    // A negative value means there is nothing to show, and both bars keep their positions.
    const int percent = addProgressSteps(steps);
    if (percent < 0)
        return;
    m_checkPage->m_totalBar->setValue(percent);
    m_checkPage->m_currentBar->setValue(percent);
    G_LogInfo.info(QStringLiteral("WizardCopyPartition::slotUpdateCheckProgressBarAdd() [currentValue] %1 ").arg(percent));
}

void CWizardCopyPartition::slotUpdateCheckProgressBarEnd()
{
    // Fills both bars whatever the counted steps came to, then clears the counters so that the
    // next operation counts from zero.
    m_checkPage->m_totalBar->setValue(100);
    m_checkPage->m_currentBar->setValue(100);
    m_progressSum = 0.0;
    m_progressTotal = 0;
}

void CWizardCopyPartition::slotUpdateCHeckTextInfo(QByteArray)
{
    // The signal's own text is ignored; the line is read from the sink by index. If 12 lines were
    // stored when the run began, its first signal shows index 12. The index moves on even when no
    // line is there, so it counts signals, not lines shown.
    const QVector<QString> lines = m_checkSink->getTextList();
    if (m_checkTextLine < lines.size())
        m_checkPage->m_text->append(lines.at(m_checkTextLine));
    ++m_checkTextLine;
    repaint();
}

void CWizardCopyPartition::slotUpdateEditText(QString text)
{
    m_checkPage->m_text->append(text);
    repaint();
}

// Locks the page, clears what an earlier run left and starts the thread. The buttons come back in
// slotCheckReslut, so a run has to end with a result.
void CWizardCopyPartition::startCheck()
{
    // The engine works on the source until the result is in: no way off the page meanwhile
    // (closeEvent refuses while Cancel is disabled; Escape is never taken).
    button(QWizard::BackButton)->setEnabled(false);
    button(QWizard::NextButton)->setEnabled(false);
    button(QWizard::CancelButton)->setEnabled(false);
    m_checkPage->m_totalBar->setValue(0);
    m_checkPage->m_currentBar->setValue(0);
    m_progressSum = 0.0;
    m_progressTotal = 0;
    // The sink keeps the lines of earlier runs; show only this run's.
    m_checkTextLine = m_checkSink->getTextList().size();
    // A run ends right after its result; a fast second visit may still find it returning.
    m_checkThread->wait();
    // QThread::start does nothing on a thread that is still running. Without the wait above, a
    // quick second visit could get no new run, and the buttons would stay off.
    m_checkThread->start(QThread::InheritPriority);
}

void CWizardCopyPartition::slotCheckReslut(int result)
{
    // A result that arrives while another page is shown is dropped, so it cannot move the wizard
    // on from there.
    if (currentId() != 2)
        return;
    // The copy's own progress starts from nothing, whatever the check left.
    m_progressSum = 0.0;
    m_progressTotal = 0;
    // Only 1 stands for errors found; with other values the wizard goes on to the destination.
    if (result != 1) {
        button(QWizard::BackButton)->setEnabled(true);
        button(QWizard::NextButton)->setEnabled(true);
        button(QWizard::CancelButton)->setEnabled(true);
        // The qualified call matters: this class's own next() would start the check again while
        // page 2 is shown.
        QWizard::next();
        return;
    }
    // A disk copy's run stored the partition it found faulty; a partition copy checks the source.
    if (m_mode == PartitionCopy) {
        m_commFunction->setCheckDiskNum(m_sourceDisk);
        m_commFunction->setCheckPartNum(m_sourceRecord);
    }
    // Only Check may leave result 1 for the opener; Close must not inherit an older answer.
    m_commFunction->setMsgBoxResult(CCommFunction::MsgNone);
    // closeEvent refuses to close page 2 while Cancel is off, so it is turned on before the answer
    // below can close the wizard.
    button(QWizard::CancelButton)->setEnabled(true);
    CConfirmDialog question(QStringLiteral(":/images/icon_Confirm.png"), tr("Copy Partition Wizard"),
                            tr("Sorry, Copy Partition cannot continue."),
                            tr("Unable to copy partition due to errors found in the file system. Please click Check "
                               "to repair the partition with Windows system components, and run the wizard again "
                               "after the partition is repaired successfully; or click Close to exit."),
                            tr("Check"), tr("Close"));
    if (question.exec() == 1)
        QDialog::accept();
    else
        reject();
    button(QWizard::BackButton)->setEnabled(true);
    button(QWizard::CancelButton)->setEnabled(true);
    // Next stays off because this source failed the check; Back still leads to another choice.
    button(QWizard::NextButton)->setEnabled(false);
}
