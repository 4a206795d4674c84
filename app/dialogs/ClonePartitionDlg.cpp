/*
 * Leads through three stacked steps, checking the source, choosing an unallocated region and
 * setting the copy's properties, and then queues one copy request. The disk records are fetched
 * once in the constructor, and the steps work from them. Showing the dialog starts the worker
 * thread; its sink's notices drive the progress page, and its result opens the second step or ends
 * the dialog after a question. A click on a disk bar sets m_desDisk and m_desPart, which the
 * preview, the property lists and copyPartition read. Edits on the last step redraw the preview.
 */
#include "ClonePartitionDlg.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "ClonePartitionCheckDIskPage.h"
#include "ClonePartitionSelpartitionPage.h"
#include "ClonePartitionSetpartitionType.h"
#include "CopyCheckQuestion.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "PartitionRoom.h"
#include "PendingLimit.h"
#include "RecordPosition.h"
#include "NotifySink.h"
#include "VolumeLabel.h"
#include "copyPartThread.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The values are page indexes in m_stack, so they must follow the order of the addWidget calls in
// the constructor.
enum Step { CheckStep = 0, DestinationStep = 1, PropertiesStep = 2 };

} // namespace

ClonePartitionDlg::ClonePartitionDlg(int disk, int part, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint)
    , m_srcDisk(disk)
    , m_srcPart(part)
    , m_commFunction(CCommFunction::instance())
{
    if (G_PVL) {
        m_diskCount = G_PVL->getDiskCount();
        m_partCountList = G_PVL->getPartCountList();
        m_diskPartList = G_PVL->getDiskPartList();
    }
    m_checkPage = new ClonePartitionCheckDIskPage(this);
    m_progress.attach(m_checkPage, m_checkPage->totalBar(), m_checkPage->currentBar(), m_checkPage->textEdit());
    // Created without a parent; m_stack takes it over when it is added below.
    m_selectPage = new ClonePartitionSelpartitionPage(m_diskPartList);
    m_propertiesPage = new ClonePartitionSetpartitionType(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("copySteps"));
    // Both lists are indexed by disk, like m_diskPartList, so one index serves for a row, its bar
    // and its records.
    m_rowHolders = m_selectPage->rowHolders();
    m_diskBars = m_selectPage->diskBars();

    m_stack->addWidget(m_checkPage);
    m_stack->addWidget(m_selectPage);
    m_stack->addWidget(m_propertiesPage);

    QVBoxLayout *layout = new QVBoxLayout(this);
    QVBoxLayout *stackLayout = new QVBoxLayout;
    stackLayout->setContentsMargins(0, 0, 0, 10);
    stackLayout->addWidget(m_stack);
    layout->addLayout(stackLayout);
    QFrame *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    layout->addWidget(line);
    QHBoxLayout *buttons = new QHBoxLayout;
    buttons->addSpacing(10);
    m_helpButton = new QPushButton(tr("Help"), this);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    m_backButton = new QPushButton(tr("Back"), this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    buttons->addWidget(m_backButton);
    m_nextButton = new QPushButton(tr("Next"), this);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    buttons->addWidget(m_nextButton);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_cancelButton);
    buttons->addSpacing(10);
    layout->addLayout(buttons);
    layout->addStretch();
    m_backButton->setEnabled(false);
    // Whether Cancel is enabled also tells whether the dialog may close: closeEvent and
    // keyPressEvent test the button itself. Changing its state changes both.
    m_cancelButton->setEnabled(false);
    m_nextButton->setDefault(true);
    if (G_WinPEMode == 1)
        m_helpButton->hide();

    const PartitionInfo source = sourceRecord();
    // The thread takes the engine's own disk and partition numbers from the record, not the list
    // indexes the dialog was opened with.
    m_thread = new copyPartThread(this, int(source.disk_num), int(source.part_num));
    NotifySink *sink = m_thread->notifySink();
    // The connections are made before showEvent starts the thread, so its first notices are not
    // lost.
    connect(sink, &NotifySink::OpBegin, this, &ClonePartitionDlg::slotUpdateProgressBar);
    connect(sink, &NotifySink::OpEnd, this, &ClonePartitionDlg::slotUpdateProgressBarEnd);
    connect(sink, &NotifySink::OpInitProgress, this, &ClonePartitionDlg::slotUpdateProgressBarInit);
    connect(sink, &NotifySink::OpProgress, this, &ClonePartitionDlg::slotUpdateProgressBarAdd);
    connect(sink, &NotifySink::sendTextInfo, this, &ClonePartitionDlg::slotUpdateCHeckTextInfo);
    connect(m_thread, &copyPartThread::sendSingalCheckReslut, this, &ClonePartitionDlg::slotCheckResult);

    connect(m_helpButton, &QPushButton::clicked, this, &ClonePartitionDlg::slotOpenHelp);
    connect(m_nextButton, &QPushButton::clicked, this, &ClonePartitionDlg::nextStep);
    connect(m_backButton, &QPushButton::clicked, this, &ClonePartitionDlg::prevStep);
    connect(m_cancelButton, &QPushButton::clicked, this, &ClonePartitionDlg::close);
    connect(m_propertiesPage->driveLetterCombo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClonePartitionDlg::slotUpdataAttribute);
    connect(m_propertiesPage->typeCombo(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClonePartitionDlg::slotUpdataAttribute);
    connect(m_propertiesPage->labelEdit(), &QLineEdit::textChanged, this, &ClonePartitionDlg::slotUpdataAttribute);
    // textEdited, unlike textChanged, comes only from the user, never from setDefaultLabel().
    connect(m_propertiesPage->labelEdit(), &QLineEdit::textEdited, this,
            [this] { m_labelTypedFor = sourceRecord().PartitionType; });
    // A click on a disk's label selects just the disk, while a click on a block picks a
    // destination; the two reach different slots.
    for (CDiskBar *bar : qAsConst(m_diskBars)) {
        connect(bar->m_label, &CDiskBarLabel::FocusMe, this, &ClonePartitionDlg::slotSelectDisk);
        connect(bar, &CDiskBar::FocusWidget, this, &ClonePartitionDlg::getSelectPartition);
    }

    m_nextButton->setEnabled(false);
    m_backButton->hide();
    setWindowTitle(tr("Copy Partition"));
    setWindowIcon(QIcon(QStringLiteral(":/images/icon.ico")));
    setFixedSize(633, 449);

    // The check runs first; the dialog cannot be left while the engine works on the source.
    m_stack->setCurrentIndex(CheckStep);
}

ClonePartitionDlg::~ClonePartitionDlg()
{
    // Runs before the base class deletes the child pages, so the thread is gone before the widgets
    // that its notices write to.
    delete m_thread;
}

void ClonePartitionDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps the check to the first time.
    if (!m_checkStarted) {
        m_checkStarted = true;
        // A stale selection names no source: nothing is checked or copied, Cancel ends it.
        if (!NamesRecord(m_diskPartList, m_srcDisk, m_srcPart)) {
            G_LogInfo.warn(QStringLiteral("ClonePartitionDlg no record at [%1][%2]").arg(m_srcDisk).arg(m_srcPart));
            m_cancelButton->setEnabled(true);
            return;
        }
        m_thread->start();
    }
}

// One region has to hold the whole source, and lengths are not added up: with a source of 1000
// sectors, free regions of 600 and 700 give false. The extra track of a logical copy is not
// counted here; getSelectPartition deals with it once a region is picked.
bool ClonePartitionDlg::hasRoomForCopy() const
{
    const qint64 needed = qint64(sourceRecord().PartitionLength);
    for (const QVector<PartitionInfo> &records : m_diskPartList) {
        for (const PartitionInfo &r : records) {
            if (r.PartitionType == PSI_Unallocated && qint64(r.PartitionLength) >= needed)
                return true;
        }
    }
    return false;
}

// Applies the test of hasRoomForCopy to one disk at a time. Rows are hidden, not removed, so the
// indexes of the rows and bars still match the disks.
void ClonePartitionDlg::hideDisksWithoutSpace()
{
    const qint64 needed = qint64(sourceRecord().PartitionLength);
    for (int i = 0; i < m_rowHolders.size(); ++i) {
        const QVector<PartitionInfo> records = m_diskPartList.value(i);
        const bool room = std::any_of(records.begin(), records.end(), [&](const PartitionInfo &r) {
            return r.PartitionType == PSI_Unallocated && qint64(r.PartitionLength) >= needed;
        });
        if (!room)
            m_rowHolders.at(i)->hide();
    }
}

// Selection is drawn by each bar separately, so choosing on one disk has to clear the label and
// blocks of the others. The bar at the given index is left alone.
void ClonePartitionDlg::unmarkOtherDisks(int disk)
{
    for (int i = 0; i < m_diskBars.size(); ++i) {
        if (i == disk)
            continue;
        CDiskBar *bar = m_diskBars.at(i);
        bar->m_label->setNormalStyle();
        for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
            w->m_selected = false;
            w->repaint();
        }
    }
}

void ClonePartitionDlg::slotSelectDisk(int disk, int)
{
    unmarkOtherDisks(disk);
    // A whole disk is no destination. Next stays off until a block is clicked, and the destination
    // chosen earlier is not changed here.
    m_nextButton->setEnabled(false);
}

// Stores the clicked block before testing it, so m_desDisk and m_desPart may name a block that
// cannot take the copy. Next being enabled is what marks the destination as usable.
void ClonePartitionDlg::getSelectPartition(int disk, int part)
{
    m_desDisk = disk;
    m_desPart = part;
    G_LogInfo.info(QStringLiteral("ClonePartitionDlg [diskIndex]:%1").arg(disk));
    G_LogInfo.info(QStringLiteral("ClonePartitionDlg [partIndex]:%1").arg(part));

    const PartitionInfo source = sourceRecord();
    const PartitionInfo dest = destinationRecord();
    if (qint64(dest.PartitionLength) >= qint64(source.PartitionLength) && dest.PartitionType == PSI_Unallocated) {
        // Starts at 0, so when there is no engine, or it sets nothing, the region counts as
        // offering neither class and the message below appears.
        quint32 mask = 0;
        if (G_PVL)
            G_PVL->OpGetSupportPartitionClass(int(dest.disk_num), int(dest.part_num), &mask);
        // The track length decides close cases: with a 1000-sector source and 63 sectors per
        // track, a region of 1020 passes the length test but is too short for a logical copy.
        const qint64 track = G_PVL ? qint64(G_PVL->getSectorsPerTrack(disk)) : 63;
        if (!(mask & (PC_Primary | PC_Logical))) {
            CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy partition"),
                             tr("Sorry, Create Partition cannot continue."),
                             tr("Unable to create new partition because there are more than four primary partitions"),
                             tr("Close"));
            box.exec();
            m_nextButton->setEnabled(false);
        } else {
            // A logical copy needs its EBR's track as well as the source's length.
            m_nextButton->setEnabled(PartitionRoom::classesThatHold(mask, qint64(dest.PartitionLength),
                                                                    qint64(source.PartitionLength), track)
                                     != 0);
        }
    } else {
        m_nextButton->setEnabled(false);
    }
    unmarkOtherDisks(disk);
}

// Does the work of leaving the current step before the page changes. Besides the Next button,
// slotCheckResult and the Return key call it, so the first step can move on without a click.
void ClonePartitionDlg::nextStep()
{
    const int step = m_stack->currentIndex();
    if (step == CheckStep) {
        m_backButton->hide();
        m_nextButton->show();
        // When no disk has a large enough region there is nothing to choose, so the dialog ends
        // here instead of opening the second step.
        if (!hasRoomForCopy()) {
            CErrorDialog box(QStringLiteral(":images/icon_Smallbox.png"), tr("Copy Partition"),
                             tr("Sorry, Copy Partition cannot continue."),
                             tr("There is no enough unallocated space to create a copy of the source partition. Please "
                                "spare enough unallocated space and try again."),
                             tr("Close"));
            box.exec();
            reject();
            return;
        }
        hideDisksWithoutSpace();
        m_cancelButton->setFocus(Qt::OtherFocusReason);
    } else if (step == DestinationStep) {
        // The page is filled while the second step is still current, so slotUpdataAttribute
        // ignores the changes this causes.
        preparePropertiesPage();
    } else if (step == PropertiesStep) {
        copyPartition();
        return;
    }

    if (step + 1 < m_stack->count())
        m_stack->setCurrentIndex(step + 1);
    const int now = m_stack->currentIndex();
    // On the last page the same button starts the copy: its next press lands in the PropertiesStep
    // branch above, which returns before any page change.
    if (now == m_stack->count() - 1)
        m_nextButton->setText(tr("Copy"));
    if (now > 1)
        m_backButton->setEnabled(true);
}

// Leaving the properties step gives the chosen disk's bar its original records again and turns
// Next off, so a region must be clicked again before going on.
void ClonePartitionDlg::prevStep()
{
    const int step = m_stack->currentIndex();
    if (step == PropertiesStep) {
        // An index without a bar gives a null pointer, and the restoring is then skipped.
        if (CDiskBar *bar = m_diskBars.value(m_desDisk)) {
            QLabel *holder = m_rowHolders.value(m_desDisk);
            if (holder && bar->parentWidget() != holder) {
                bar->setParent(holder);
                // Qt hides a widget when its parent changes, so it has to be shown again.
                bar->show();
            }
            bar->setEnabled(true);
            bar->setDisk(m_desDisk, m_diskPartList.value(m_desDisk));
            bar->setResizable(false);
        }
        m_backButton->hide();
        m_nextButton->setEnabled(false);
    }
    if (step > 0)
        m_stack->setCurrentIndex(step - 1);
    const int now = m_stack->currentIndex();
    if (now < m_stack->count() - 1)
        m_nextButton->setText(tr("Next"));
    if (now == 0) {
        m_backButton->setEnabled(false);
        m_checkPage->textEdit()->clear();
    }
}

// Order matters: the label is set first because buildPreviewRecords reads it, and the preview is
// refreshed last because updatePreview reads the letter list filled in between.
void ClonePartitionDlg::preparePropertiesPage()
{
    setDefaultLabel();
    m_backButton->show();
    m_backButton->setEnabled(true);
    buildPreviewRecords();

    // A fresh preview each time the step is entered; the previous one goes.
    delete m_previewBar;
    m_previewBar = new CDiskBar(m_propertiesPage->previewHolder());
    m_previewBar->setMaximumWidth(575);
    m_previewBar->resize(575, 78);
    m_previewBar->setDisk(m_desDisk, m_previewRecords);
    m_previewBar->setEnabled(false);
    m_previewBar->setEditable(false);
    m_previewBar->setResizable(false);
    m_previewBar->show();

    const PartitionInfo dest = destinationRecord();
    const PartitionInfo source = sourceRecord();
    // Both values describe the whole unallocated region, not the source's length; copyPartition
    // puts them into the request.
    m_targetStart = dest.StartingOffset;
    m_targetLength = dest.PartitionLength;

    // The copy keeps the source's file system, so the list holds that one name and is disabled.
    // The cluster size below is handled in the same way.
    QComboBox *fileSystem = m_propertiesPage->fileSystemCombo();
    m_fileSystemText = GetPartitionTypeName(int(source.PartitionType));
    fileSystem->clear();
    fileSystem->addItem(m_fileSystemText);
    fileSystem->setEnabled(false);

    fillDriveLetterList();
    fillPartitionClassList();

    QComboBox *cluster = m_propertiesPage->clusterCombo();
    const int sectors = G_PVL ? G_PVL->getSectorsPerCluster(int(source.disk_num), int(source.part_num)) : -1;
    cluster->clear();
    cluster->addItem(GetClusterSizeText(sectors));
    cluster->setEnabled(false);

    updatePreview();
}

// m_labelTypedFor holds the source's partition type once the user has typed a label, and 0 before
// that. For a source with letter D the default is "Copy of D".
void ClonePartitionDlg::setDefaultLabel()
{
    const PartitionInfo source = sourceRecord();
    QLineEdit *edit = m_propertiesPage->labelEdit();
    // Coming back to this step after choosing another destination keeps what the user typed.
    if (m_labelTypedFor == 0 || m_labelTypedFor != source.PartitionType) {
        QString label = tr("Copy of ");
        if (source.DriveLetter[0] != 0)
            label += QLatin1Char(source.DriveLetter[0]);
        edit->setText(label);
        m_labelTypedFor = 0;
    }
    // QLineEdit cuts text that is already longer than the new limit. The default "Copy of D" has 9
    // characters, so it fits the 11 allowed for FAT. For other types the limit is left as it was.
    if (source.PartitionType == PSI_FAT16 || source.PartitionType == PSI_FAT32)
        edit->setMaxLength(11);
    else if (source.PartitionType == PSI_NTFS)
        edit->setMaxLength(32);
}

// Rebuilds the destination disk's records with the copy in place of the chosen region, and with
// what is left of the region after it when that is more than one cylinder. A 100000-sector region,
// a 60000-sector source and a cylinder of 16065 leave 40000, so a second block follows; a
// 90000-sector source leaves 10000 and no second block.
void ClonePartitionDlg::buildPreviewRecords()
{
    const PartitionInfo source = sourceRecord();
    const PartitionInfo dest = destinationRecord();
    const qint64 cylinder =
        G_PVL ? qint64(quint32(G_PVL->getTracksPerCylinder(m_desDisk) * G_PVL->getSectorsPerTrack(m_desDisk))) : 16065;
    const qint64 rest = qint64(dest.PartitionLength) - qint64(source.PartitionLength);

    // Length, type and used space come from the source; only the position, label and letter are
    // replaced.
    PartitionInfo copy = source;
    copy.StartingOffset = dest.StartingOffset;
    WriteVolumeLabelField(copy, m_propertiesPage->labelEdit()->text().trimmed());
    QString letter;
    // A source without a letter gives a copy without one. Otherwise the first available letter is
    // taken, or an empty text if none is left.
    if (source.DriveLetter[0] != 0) {
        m_commFunction->updateAvailableDriveLetters();
        letter = m_commFunction->getAvailableDriveLetters().value(0);
    }
    DriveRoot::writeLetter(copy, letter);

    m_previewRecords.clear();
    const QVector<PartitionInfo> records = m_diskPartList.value(m_desDisk);
    for (int i = 0; i < records.size(); ++i) {
        if (i != m_desPart) {
            m_previewRecords.append(records.at(i));
            continue;
        }
        // The copy takes the region's own index, m_desPart, by which updatePreview later finds its
        // block.
        m_previewRecords.append(copy);
        if (rest > cylinder) {
            PartitionInfo leftover = dest;
            // The leftover begins right behind the copy: 60000 sectors after the region's start in
            // the example above.
            leftover.StartingOffset = dest.StartingOffset + source.PartitionLength;
            leftover.PartitionLength = quint64(rest);
            m_previewRecords.append(leftover);
        }
    }
}

void ClonePartitionDlg::fillDriveLetterList()
{
    QComboBox *combo = m_propertiesPage->driveLetterCombo();
    // Clearing and filling would emit currentIndexChanged several times; the signals stay blocked
    // until the method returns.
    const QSignalBlocker blocker(combo);
    combo->clear();
    // "None" sits at index 0 and the letters start at 1; updatePreview relies on that to tell a
    // letter from no letter.
    combo->addItem(tr("None"));
    if (sourceRecord().DriveLetter[0] != 0) {
        m_commFunction->updateAvailableDriveLetters();
        m_driveLetterList = m_commFunction->getAvailableDriveLetters();
        for (const QString &letter : qAsConst(m_driveLetterList))
            combo->addItem(letter);
        // Preselects the first available letter, the choice buildPreviewRecords makes too. With no
        // letter available, "None" stays selected.
        if (!m_driveLetterList.isEmpty())
            combo->setCurrentIndex(1);
        combo->setEnabled(true);
    } else {
        m_driveLetterList.clear();
        combo->setEnabled(false);
    }
}

void ClonePartitionDlg::fillPartitionClassList()
{
    QComboBox *combo = m_propertiesPage->typeCombo();
    const QSignalBlocker blocker(combo);
    // Only the classes the region can hold the copy as, so that the first one offered copies.
    m_classList = PartitionRoom::classesThatHold(m_commFunction->getSupportPartitionClassList(m_desDisk, m_desPart),
                                                 qint64(destinationRecord().PartitionLength),
                                                 qint64(sourceRecord().PartitionLength),
                                                 G_PVL ? qint64(G_PVL->getSectorsPerTrack(m_desDisk)) : 63);
    combo->clear();
    for (const QString &name : qAsConst(m_classList))
        combo->addItem(name);
    // With no fitting class the list is empty and index -1 leaves nothing selected, so its current
    // text is empty.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void ClonePartitionDlg::slotUpdataAttribute()
{
    // The lists are refilled on the way to the step; the step updates the preview itself then.
    if (m_stack->currentIndex() == PropertiesStep)
        updatePreview();
}

// Redraws the copy's block from the current entries without rebuilding the bar. Until the
// properties step has been prepared once there is no bar, and nothing happens.
void ClonePartitionDlg::updatePreview()
{
    if (!m_previewBar)
        return;
    const PartitionInfo source = sourceRecord();
    // Starts from the region's record to keep its position and numbers, then takes type, free
    // space and length from the source.
    PartitionInfo record = destinationRecord();
    const QString letter = m_propertiesPage->driveLetterCombo()->currentText();
    // "None" is the choice of no letter, not a letter text.
    DriveRoot::writeLetter(record, m_propertiesPage->driveLetterCombo()->currentIndex() > 0 ? letter : QString());
    WriteVolumeLabelField(record, m_propertiesPage->labelEdit()->text());
    record.PartitionType = source.PartitionType;
    record.FreeSectors = source.FreeSectors;
    record.PartitionLength = source.PartitionLength;
    for (CDiskWidget *w : qAsConst(m_previewBar->m_widgets)) {
        // The copy stands at the region's index; a leftover block has the next one and is not
        // touched.
        if (w->recordIndex() == m_desPart) {
            w->setPartitionInfo(record);
            w->repaint();
            break;
        }
    }
}

// Queues the request and closes the dialog on each path: accepted when the engine takes it,
// rejected when the pending limit is reached or adding it fails.
void ClonePartitionDlg::copyPartition()
{
    if (PendingLimitReached(G_PVL, this)) {
        reject();
        return;
    }

    const PartitionInfo source = sourceRecord();
    const PartitionInfo dest = destinationRecord();
    m_classText = m_propertiesPage->typeCombo()->currentText();
    const QString label = m_propertiesPage->labelEdit()->text();
    // The record's own label and letter fields give the request its forms of both.
    PartitionInfo choice{};
    DriveRoot::writeLetter(choice, m_propertiesPage->driveLetterCombo()->currentText());
    WriteVolumeLabel(choice, label);
    const QString letterChoice = DriveRoot::letterOf(choice);

    CopyPartitionParam param;
    // Zeroes the whole request first, so no field or padding byte is left undefined.
    std::memset(&param, 0, sizeof param);
    // The engine is given the numbers stored in the record, while m_desDisk and m_desPart are only
    // positions in the dialog's lists.
    param.DestinationDisk = dest.disk_num;
    param.DestinationPart = dest.part_num;
    param.StartOffSet = m_targetStart;
    param.PartitionLenght = m_targetLength;
    param.PartitionType = PartitionTypeToFlag(int(source.PartitionType));
    param.PartitionClass = PartitionClassFromName(m_classText);
    // Copies bytes from the label field's offset, as many as the request's field holds, so the
    // label passes on in the form WriteVolumeLabel gave it.
    std::memcpy(param.PartitionVolume, reinterpret_cast<const char *>(&choice) + offsetof(PartitionInfo, VolumeLabel),
                sizeof param.PartitionVolume);
    param.PartitionDriver = letterChoice == QLatin1String("None") ? 0 : choice.DriveLetter[0];

    G_LogInfo.info(QStringLiteral("ClonePartitionDlg::Accept() [partitionDriver] ") + letterChoice);
    // Without an engine the result is -1, which takes the same failure path as a refused request.
    const int rc = G_PVL ? G_PVL->OpAddCopy(int(source.disk_num), int(source.part_num), &param) : -1;
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [disk_num]%1").arg(param.DestinationDisk));
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [part_num]%1").arg(param.DestinationPart));
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [StartOffSet]%1").arg(m_targetStart));
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [PartitionLenght]%1").arg(m_targetLength));
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [PartitionType]") + m_fileSystemText);
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [PartitionClass]") + m_classText);
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [PartitionVolume]") + label);
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept [PartitionDriver]") + letterChoice);
    G_LogInfo.debug(QStringLiteral("ClonePartitionDlg::Accept pvl->OpAddCopy [ret]%1").arg(rc));

    if (rc == 0) {
        accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(rc), tr("Copy Partition"), tr("Failed to create a copy!"),
                     tr("Failed to create a copy %1. Please click Close to exit.").arg(GetErrorText(rc)), tr("Close"));
    box.exec();
    reject();
}

void ClonePartitionDlg::slotUpdateProgressBar(long)
{
    m_progress.begin();
}

void ClonePartitionDlg::slotUpdateProgressBarEnd()
{
    m_progress.end();
}

void ClonePartitionDlg::slotUpdateProgressBarInit(long steps)
{
    m_progress.init(steps);
}

void ClonePartitionDlg::slotUpdateProgressBarAdd(long steps)
{
    m_progress.add(steps);
}

void ClonePartitionDlg::slotUpdateCHeckTextInfo(QByteArray)
{
    // The signal only says that text has arrived; its bytes are ignored and the next line comes
    // from the sink's list.
    m_progress.takeLine(m_thread->notifySink());
}

// Only result 1 leads to the question, and that path closes the dialog without queuing a copy,
// whatever the answer. With other results the dialog goes on to the choice of a destination. In
// both cases Cancel is enabled first, so the dialog can be closed again.
void ClonePartitionDlg::slotCheckResult(int result)
{
    G_LogInfo.info(QStringLiteral("ClonePartitionDlg::slotCheckResult() [result]%1").arg(result));
    if (result != 1) {
        m_nextButton->setEnabled(false);
        m_cancelButton->setEnabled(true);
        // The check page is still current here, so this call tests for room and then opens the
        // destination step; Next stays off until a region is clicked.
        nextStep();
        return;
    }
    m_cancelButton->setEnabled(true);
    if (AskToCheckBeforeCopy(this, tr("Copy Partition"), m_srcDisk, m_srcPart))
        accept();
    else
        reject();
}

// Covers the Cancel button as well as the window's own close command, since Cancel is connected to
// close().
void ClonePartitionDlg::closeEvent(QCloseEvent *event)
{
    if (m_cancelButton->isEnabled())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// The base class handler is not called, so QDialog's own treatment of Escape and of the default
// button does not apply here.
void ClonePartitionDlg::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape never closes the dialog; while the check runs it is not even taken.
        if (m_cancelButton->isEnabled())
            event->accept();
        else
            event->ignore();
        break;
    case Qt::Key_Return:
        // Return does what Next does, under the same condition, so the key cannot skip the choice
        // of a usable region.
        if (m_nextButton->isEnabled())
            nextStep();
        break;
    default:
        break;
    }
}

void ClonePartitionDlg::slotOpenHelp()
{
    OpenLinkUrl(0);
}
