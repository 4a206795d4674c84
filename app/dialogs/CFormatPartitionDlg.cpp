/*
 * Lets the user pick a file system, label and cluster size for one partition and queues a format
 * request. The constructor builds the form, takes the records from the engine and looks for the
 * partition's block in the bar; later edits go through updataAttribute() and updataCluster(),
 * which keep the previewed record and m_param in step with the fields. accept() then takes the
 * type and label from the previewed record and uses the cluster size already in m_param.
 */
#include "CFormatPartitionDlg.h"

#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "FormWidgets.h"
#include "Globals.h"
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
#include <QStackedWidget>

#include <cstring>

namespace {

// The form's texts are looked up under the context "FormatStackedWidget", not the class name that
// tr() would use, so a text moved from one to the other loses its translation unless the catalogue
// is changed too.
QString formText(const char *text)
{
    return QCoreApplication::translate("FormatStackedWidget", text);
}

} // namespace

CFormatPartitionDlg::CFormatPartitionDlg(CGetDiskInfo *diskInfo, int diskIndex, int partIndex, QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
    , m_diskInfo(diskInfo)
    , m_diskIndex(diskIndex)
    , m_partIndex(partIndex)
{
    std::memset(&m_preview, 0, sizeof m_preview);
    // accept() writes the file system only for three known types, so for other types it stays at
    // the zero set here.
    std::memset(&m_param, 0, sizeof m_param);

    // 1. Window and form.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    // The form must exist before the bar is made: step 2 puts the bar inside m_frameDiskBar and
    // takes its maximum width, 581, from it.
    buildForm();

    // 2. The disk as it will look; it takes no clicks or drags.
    const QVector<QVector<PartitionInfo>> disks = m_diskInfo ? m_diskInfo->getDiskPartList()
                                                             : QVector<QVector<PartitionInfo>>();
    // Records whether the position names a real record. The value() calls below hide a bad index
    // by returning an empty list or a default record, so this flag is what keeps Format disabled
    // and stops accept().
    m_hasRecord = NamesRecord(disks, diskIndex, partIndex);
    const QVector<PartitionInfo> records = disks.value(diskIndex);
    m_diskBar = new CDiskBar(m_frameDiskBar);
    m_diskBar->setMaximumWidth(m_frameDiskBar->width());
    m_diskBar->setDisk(diskIndex, records);
    m_diskBar->setLabelText(tr(" Disk %1").arg(diskIndex));
    m_diskBar->setEnabled(false);
    m_diskBar->m_label->setSelectedStyle();

    // 3. The block of the chosen record: the bar drops small free blocks, so a block's place
    // in the bar need not be its record's place.
    for (CDiskWidget *w : qAsConst(m_diskBar->m_widgets)) {
        if (w->recordIndex() == partIndex) {
            m_block = w;
            break;
        }
    }
    // A record can lack a block, for instance when it is a small free area; the preview then lives
    // in m_preview alone, and the form works without the picture.
    if (m_block) {
        m_block->m_selected = true;
        m_preview = *m_block->getPartitionInfo();
    } else {
        m_preview = records.value(partIndex);
    }

    // 4. Label.
    m_lineEditVolume->setText(tr("New Volume"));
    WriteVolumeLabel(m_preview, m_lineEditVolume->text());

    // 5., 6. The file systems that fit the partition.
    m_length = m_preview.PartitionLength;
    quint32 mask = 0;
    if (!m_diskInfo || m_diskInfo->OpGetFormatFilesystemType(m_length, &mask) != 0) {
        G_LogInfo.warn(QStringLiteral("CFormatPartitionDlg::CFormatPartitionDlg() Failed to OpGetFormatFilesystemType!"));
        mask = 0;
    }
    addFileSystemChoices(m_comboBoxFileType, mask);

    // 7. The partition's own file system when offered, else the first one.
    const int found = m_comboBoxFileType->findData(m_preview.PartitionType);
    if (found >= 0) {
        m_comboBoxFileType->setCurrentIndex(found);
    } else if (m_comboBoxFileType->count() > 0) {
        m_comboBoxFileType->setCurrentIndex(0);
        // The record must be set by hand here, since the signals are not connected yet; a
        // partition whose own type is not offered would otherwise show one file system and be
        // queued as another.
        m_preview.PartitionType = m_comboBoxFileType->itemData(0).toUInt();
    }

    // 8., 9. Label limit and cluster sizes of that file system.
    m_fsText = m_comboBoxFileType->currentText();
    // A limit of 0 is taken as a file system this dialog does not handle: the label field keeps
    // the form's 255 characters and no cluster sizes are asked for.
    if (const int limit = VolumeLabelLimit(m_preview.PartitionType)) {
        m_lineEditVolume->setMaxLength(limit);
        queryClusters(m_preview.PartitionType);
    }
    fillClusterChoice();

    // 10. The field shows the label as the record holds it.
    m_lineEditVolume->setText(GetVolumeLabelText(m_preview));
    m_labelText = m_lineEditVolume->text();

    // 11. Wiring, after the initial values, so that nothing fires during construction.
    connect(m_comboBoxFileType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CFormatPartitionDlg::updataAttribute);
    connect(m_lineEditVolume, &QLineEdit::textChanged, this, &CFormatPartitionDlg::updataAttribute);
    connect(m_comboBoxCluster, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CFormatPartitionDlg::updataCluster);
    connect(m_pushButtonOk, &QPushButton::clicked, this, &CFormatPartitionDlg::accept);
    connect(m_pushButtonCancel, &QPushButton::clicked, this, &CFormatPartitionDlg::reject);
    connect(m_pushButtonHelp, &QPushButton::clicked, this, &CFormatPartitionDlg::slotHelp);
    if (G_WinPEMode != 0)
        m_pushButtonHelp->hide();
    setWindowTitle(tr("Format Partition"));

    // 12. The block shows the chosen file system and label.
    showPreview(m_preview);
    // Opened on a stale selection, the dialog can only be cancelled.
    m_pushButtonOk->setEnabled(m_hasRecord);
}

CFormatPartitionDlg::~CFormatPartitionDlg() = default;

void CFormatPartitionDlg::buildForm()
{
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("FormatStackedWidget"));
    m_stack->setGeometry(0, 0, 633, 445);
    setFixedSize(633, 445);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    auto *header = new QFrame(page);
    header->setObjectName(QStringLiteral("frame"));
    header->setGeometry(0, 0, 633, 60);
    header->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    QLabel *title = makeFormLabel(header, "label_2", formText("Format Partition"), QRect(20, 8, 560, 18));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    makeFormLabel(header, "label_3", formText("Here you can format a partition, and set its properties."),
              QRect(35, 32, 590, 18));

    makeFormLabel(page, "label_14", formText("Your hard disk after changes"), QRect(25, 68, 400, 16));
    m_frameDiskBar = new QFrame(page);
    m_frameDiskBar->setObjectName(QStringLiteral("frameDiskBar"));
    m_frameDiskBar->setGeometry(25, 86, 581, 80);
    m_frameDiskBar->setFixedSize(581, 80);
    makeFormLabel(page, "label_26", formText("Please set partition properties"), QRect(25, 180, 400, 16));

    makeFormLabel(page, "label_33", formText("File System:"), QRect(25, 206, 110, 22));
    m_comboBoxFileType = new QComboBox(page);
    m_comboBoxFileType->setObjectName(QStringLiteral("comboBoxFileType"));
    m_comboBoxFileType->setGeometry(140, 206, 160, 22);
    makeFormLabel(page, "label_32", formText("Volume Label:"), QRect(320, 206, 118, 22));
    m_lineEditVolume = new QLineEdit(page);
    m_lineEditVolume->setObjectName(QStringLiteral("lineEditVolume"));
    m_lineEditVolume->setGeometry(440, 206, 160, 22);
    m_lineEditVolume->setMaxLength(255);
    makeFormLabel(page, "label_36", formText("Cluster Size:"), QRect(25, 240, 110, 22));
    m_comboBoxCluster = new QComboBox(page);
    m_comboBoxCluster->setObjectName(QStringLiteral("comboBoxCluster"));
    m_comboBoxCluster->setGeometry(140, 240, 160, 22);

    // The picture is 48 px; its text is centred beside it.
    QLabel *warningIcon = makeFormLabel(page, "label_4", QString(), QRect(25, 292, 48, 48));
    warningIcon->setPixmap(QPixmap(QStringLiteral(":/images/MessageBoxExclamation.png")));
    makeFormLabel(page, "label_5", formText("Formatting a partition will destroy all files saved on it!"),
              QRect(81, 308, 520, 16));
    QLabel *info = makeFormLabel(page, "label", QString(), QRect(25, 350, 16, 16));
    info->setPixmap(QPixmap(QStringLiteral(":/images/information.png")));
    info->hide();

    m_pushButtonHelp = makeFormButton(page, "pushButtonHelp", formText("Help"), QRect(25, 400, 75, 25));
    m_pushButtonOk = makeFormButton(page, "pushButtonOk", formText("Format"), QRect(440, 400, 80, 25));
    m_pushButtonCancel = makeFormButton(page, "pushButtonCancel", formText("Cancel"), QRect(526, 400, 80, 25));
    m_stack->addWidget(page);

    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("page1"));
    m_stack->addWidget(page1);
    m_stack->setCurrentIndex(0);
}

PartitionInfo CFormatPartitionDlg::previewRecord() const
{
    // The block's record is used when there is a block; showPreview() writes both places, so after
    // an update either one gives the same record.
    return m_block ? *m_block->getPartitionInfo() : m_preview;
}

void CFormatPartitionDlg::queryClusters(quint32 systemId)
{
    // query() may give no result code, and then m_lastResult keeps the earlier one; a code of 0 is
    // success.
    if (const std::optional<int> rc = m_cluster.query(m_diskInfo, systemId, m_length))
        m_lastResult = *rc;
}

void CFormatPartitionDlg::fillClusterChoice()
{
    m_cluster.fill(m_comboBoxCluster);
    // Set after each refill here and after each user choice in updataCluster(), so accept() finds
    // the cluster size ready and need not read the combo box.
    m_param.PartitionSectorsPerCluster = m_cluster.sectors();
}

void CFormatPartitionDlg::showPreview(const PartitionInfo &record)
{
    // m_preview is updated before the test for a block, so a partition without one still carries
    // the edits to accept().
    m_preview = record;
    if (!m_block)
        return;
    m_block->setPartitionInfo(record);
    m_block->m_resizable = false;
    m_block->repaint();
}

void CFormatPartitionDlg::updataAttribute()
{
    // Edits a copy and publishes it in one step at the end. When setMaxLength() cuts the text, a
    // nested run of this slot finishes first; the outer copy is then older, but its type and label
    // are both set again from the fields, so the last showPreview() stores the same values.
    PartitionInfo copy = previewRecord();

    const quint32 systemId = m_comboBoxFileType->currentData().toUInt();
    if (const int limit = VolumeLabelLimit(systemId)) {
        // A longer label is cut here; that edit comes back through this slot.
        m_lineEditVolume->setMaxLength(limit);
        copy.PartitionType = systemId;
        queryClusters(systemId);
    }
    if (m_lastResult != 0)
        G_LogInfo.warn(QStringLiteral("CFormatPartitionDlg::updataAttribute() Failed to OpGetAvailableClusterSectors!"));

    m_fsText = m_comboBoxFileType->currentText();
    fillClusterChoice();

    // The field is read after the length limit is applied, so the record gets the cut text: with a
    // limit of 11, "Project Backup" is stored as "Project Bac".
    WriteVolumeLabel(copy, m_lineEditVolume->text());
    m_labelText = m_lineEditVolume->text();
    showPreview(copy);
}

void CFormatPartitionDlg::updataCluster()
{
    m_cluster.choose(m_comboBoxCluster->currentText());
    m_param.PartitionSectorsPerCluster = m_cluster.sectors();
}

void CFormatPartitionDlg::accept()
{
    if (PendingLimitReached(m_diskInfo, this)) {
        reject();
        return;
    }

    if (!m_hasRecord) {
        G_LogInfo.warn(QStringLiteral("CFormatPartitionDlg::accept() no record at [%1][%2]").arg(m_diskIndex).arg(m_partIndex));
        reject();
        return;
    }
    const PartitionInfo record = previewRecord();
    switch (record.PartitionType) {
    case PSI_FAT16: m_param.PartitionFilesystemType = FST_FAT16; break;
    case PSI_NTFS: m_param.PartitionFilesystemType = FST_NTFS; break;
    case PSI_FAT32: m_param.PartitionFilesystemType = FST_FAT32; break;
    default: break;
    }
    // The count is the size of the target array, so VolumeLabel must be at least that large;
    // resizing either array means checking the other.
    std::memcpy(m_param.PartitionVolume, record.VolumeLabel, sizeof m_param.PartitionVolume);
    // The engine reads the label up to its zero: the last unit always stays one.
    m_param.PartitionVolume[sizeof m_param.PartitionVolume / sizeof m_param.PartitionVolume[0] - 1] = 0;

    G_LogInfo.debug(QStringLiteral("CFormatPartitionDlg accept() [disk_num]") + QString::number(record.disk_num));
    G_LogInfo.debug(QStringLiteral("CFormatPartitionDlg accept() [part_num]") + QString::number(record.part_num));
    G_LogInfo.debug(QStringLiteral("CFormatPartitionDlg accept() [PartitionFilesystemType]") + m_fsText);
    G_LogInfo.debug(QStringLiteral("CFormatPartitionDlg accept() [PartitionSectorsPerCluster]") + m_cluster.text());
    G_LogInfo.debug(QStringLiteral("CFormatPartitionDlg accept() [PartitionVolume]") + m_labelText);

    // The request carries the record's own disk_num and part_num; m_diskIndex and m_partIndex are
    // only places in the cached lists. Without an engine, VE_ENOSYS sends the flow to the error
    // box.
    m_lastResult = m_diskInfo ? m_diskInfo->OpAddFormat(int(record.disk_num), int(record.part_num), &m_param)
                              : VE_ENOSYS;
    if (m_lastResult == 0) {
        QDialog::accept();
        return;
    }
    CErrorDialog box(GetErrorIcon(m_lastResult), tr("Format Partition"), tr("Failed to Format partition!"),
                     tr("Failed to Format partition %1. Please click Close to exit.").arg(GetErrorText(m_lastResult)),
                     tr("Close"));
    box.exec();
    G_LogInfo.warn(QStringLiteral("CFormatPartitionDlg::accept() Failed to OpAddFormat!"));
    // A failed request closes the dialog too, so trying again means opening it anew.
    reject();
}

void CFormatPartitionDlg::slotHelp()
{
    OpenLinkUrl(0);
}
