/*
 * Shows a partition's folders in a tree beside a pane of details. The constructor copies the
 * engine's partition records, picks one by its two indexes, opens its volume through DriveRoot and
 * gives that volume to the tree model. The pane first shows the partition's size and free space. A
 * click in the tree runs GetFilePath, which writes the item's details into the same labels and
 * emits sendSignal, so the partition's figures do not come back afterwards.
 */
#include "CViewDialog.h"

#include "CGetDiskInfo.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "VolumeTreeModel.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

// Each unit starts exactly at its power of 1024: 1023 gives "1023Bytes", 1024 gives "1.0 KB" and
// 1536 gives "1.5 KB". Rounding comes after the unit is chosen, so 1048575 gives "1024.0 KB".
QString FileSizeText(qint64 bytes)
{
    const double factor = 1.0 / 1024;
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral("Bytes");
    if (bytes < 1048576)
        return QString::number(bytes * factor, 'f', 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return QString::number(bytes * factor * factor, 'f', 1) + QStringLiteral(" MB");
    // The largest unit, so 1024 GiB shows as "1024.0 GB".
    return QString::number(bytes * factor * factor * factor, 'f', 1) + QStringLiteral(" GB");
}

namespace {

// Sectors of 512 bytes in GiB, one decimal.
QString sectorsText(double sectors)
{
    // Half a KiB per sector, then two divisions up to GiB: 2097152 sectors give "1.0 GB".
    return QString::number(sectors * 0.5 / 1024 / 1024, 'f', 1) + QStringLiteral(" GB");
}

// A time the file system keeps no stamp for (FAT may leave an entry's creation and access
// empty) comes as 0 and shows as nothing.
QString dateTimeText(int64_t seconds, const QString &separator)
{
    if (seconds == 0)
        return QString();
    const QDateTime when = VolumeTreeModel::timeOf(seconds);
    // Date and time are joined by the caller's separator; with ", " the result looks like
    // "2024-01-31, 09:05:00".
    return when.date().toString(Qt::ISODate) + separator + when.time().toString(Qt::ISODate);
}

} // namespace

CViewDialog::CViewDialog(int diskIndex, int partIndex) : m_diskIndex(diskIndex), m_partIndex(partIndex)
{
    setPixmap(QWizard::LogoPixmap, QPixmap(QStringLiteral(":/images/GuideRightTop.bmp")));
    setTitle(tr("View Disk"));
    setSubTitle(tr("Here you can view structure and proerties of the partitions."));

    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();
    // value() gives a default record when there is no engine or an index is out of range, so the
    // page can still be built.
    PartitionInfo record = m_diskPartList.value(diskIndex).value(partIndex);
    // Ends the letter text inside its field, because the conversion below reads up to the first
    // zero byte. Only the local copy is changed.
    record.DriveLetter[sizeof record.DriveLetter - 1] = 0;
    const QString letterText = QString::fromLocal8Bit(record.DriveLetter);

    // The letter is virtual here: the drive's file system is read from its image, a folder at
    // a time as the tree opens it.
    m_driveRoot = new DriveRoot(letterText, this);

    // The model reads from the volume that m_driveRoot holds, so the drive root has to be created
    // first.
    m_model = new VolumeTreeModel(m_driveRoot->volume(), false, this);
    const QIcon driveIcon = QFileIconProvider().icon(QFileIconProvider::Drive);

    m_treeView = new QTreeView;
    m_treeView->header()->setVisible(true);
    m_treeView->setModel(m_model);
    m_treeView->header()->setSectionResizeMode(QHeaderView::Fixed);
    // Only column 0 stays visible in the tree; type, times and size appear in the pane after a
    // click.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_treeView->hideColumn(column);

    // The pane and its labels are created without a parent; the layout, the scroll area and the
    // splitter take them over as they are added.
    auto *pane = new QWidget;
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(paneLayout->contentsMargins().left(), 0, paneLayout->contentsMargins().right(),
                                   paneLayout->contentsMargins().bottom());
    m_iconLabel = new QLabel;
    m_iconLabel->setPixmap(driveIcon.pixmap(20, 20));
    m_pathLabel = new QLabel(QStringLiteral("FilePath :") + letterText);
    m_pathLabel->setWordWrap(true);
    m_secondLabel = new QLabel(tr("Total Spaces:") + sectorsText(double(record.PartitionLength)));
    m_thirdLabel = new QLabel(tr("Free Spaces:") + sectorsText(double(record.FreeSectors)));
    m_modifiedLabel = new QLabel;
    m_accessedLabel = new QLabel;
    m_sizeLabel = new QLabel;
    m_messageLabel = new QLabel(m_driveRoot->errorText());
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_secondLabel->setObjectName(QStringLiteral("secondLabel"));
    m_thirdLabel->setObjectName(QStringLiteral("thirdLabel"));
    m_modifiedLabel->setObjectName(QStringLiteral("modifiedLabel"));
    m_accessedLabel->setObjectName(QStringLiteral("accessedLabel"));
    m_sizeLabel->setObjectName(QStringLiteral("sizeLabel"));
    m_messageLabel->setObjectName(QStringLiteral("driveMessage"));
    m_messageLabel->setWordWrap(true);
    // The order of this list is the order of the labels from top to bottom.
    for (QLabel *label : {m_iconLabel, m_pathLabel, m_secondLabel, m_thirdLabel, m_modifiedLabel, m_accessedLabel,
                          m_sizeLabel, m_messageLabel})
        paneLayout->addWidget(label);
    paneLayout->addStretch();
    // These three have no text until an item is clicked; GetFilePath shows them.
    m_modifiedLabel->hide();
    m_accessedLabel->hide();
    m_sizeLabel->hide();
    // The drive's error text takes up room only when the drive root is not valid.
    m_messageLabel->setVisible(!m_driveRoot->isValid());

    auto *scroll = new QScrollArea;
    scroll->setWidget(pane);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    scroll->setFrameShadow(QFrame::Sunken);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setFixedHeight(318);
    splitter->addWidget(m_treeView);
    splitter->addWidget(scroll);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setFrameShape(QFrame::Box);
    splitter->setFrameShadow(QFrame::Sunken);
    splitter->setLineWidth(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(m_treeView, &QTreeView::clicked, this, &CViewDialog::GetFilePath);
}

CViewDialog::~CViewDialog() = default;

// An index without an entry leaves the pane as it was and sends no signal.
void CViewDialog::GetFilePath(const QModelIndex &index)
{
    const velnar::volumes::Entry *entry = m_model->entry(index);
    if (!entry)
        return;
    m_iconLabel->setPixmap(m_model->icon(index).pixmap(20, 20, QIcon::Normal, QIcon::Off));
    m_pathLabel->setText(QStringLiteral("FilePath : ") + m_driveRoot->displayPath(m_model->path(index)));
    // From here the second and third labels change their role, from total and free space to file
    // type and creation time.
    m_secondLabel->setText(QStringLiteral("FileType :") + m_model->typeText(index));
    // The file system's own times, as it keeps them.
    const QString separator = tr(", ");
    m_thirdLabel->setText(tr("Created  :") + dateTimeText(entry->created, separator));
    m_modifiedLabel->setText(tr("Modified :") + dateTimeText(entry->modified, separator));
    m_modifiedLabel->show();
    m_accessedLabel->setText(tr("Accessed :") + dateTimeText(entry->accessed, separator));
    m_accessedLabel->show();
    m_sizeLabel->setText(tr("FileSize :") + FileSizeText(qint64(entry->size)));
    m_sizeLabel->show();
    emit sendSignal();
}
