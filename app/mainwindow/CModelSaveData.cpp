/*
 * Turns the engine's disk and partition lists into the rows of text shown in the partition table.
 * Each load runs getDiskInfo(), which takes a snapshot of the lists, then setHeaderLabels(), which
 * drops the old rows and lays out empty ones, then fillModel(), which replaces those with the real
 * cells. The order matters, because the last two work from the snapshot members. reloadModel()
 * emits sendToView() once the model reset is over.
 */
#include "CModelSaveData.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <cstring>

namespace {

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// The caller gets an item without an owner and must hand it to setItem(), which passes it to the
// model.
QStandardItem *cellItem(const QString &text, Qt::Alignment alignment)
{
    QStandardItem *item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(alignment);
    QFont font = item->font();
    font.setPointSizeF(8.8);
    item->setFont(font);
    return item;
}

} // namespace

CModelSaveData *CModelSaveData::instance()
{
    static CModelSaveData *model = new CModelSaveData(nullptr);
    return model;
}

CModelSaveData::CModelSaveData(QObject *parent)
    : QStandardItemModel(parent)
    , m_commFunction(CCommFunction::instance())
{
    beginResetModel();
    getDiskInfo();
    setHeaderLabels();
    fillModel();
    endResetModel();
}

void CModelSaveData::reloadModel()
{
    beginResetModel();
    getDiskInfo();
    setHeaderLabels();
    fillModel();
    endResetModel();
    emit sendToView();
    G_LogInfo.info(QStringLiteral("CModelSaveData::reloadModel() reload model Ok"));
}

void CModelSaveData::getDiskInfo()
{
    // Without an engine the lists become empty and the disk count 0, so a reload then leaves the
    // headers with no rows.
    if (G_PVL) {
        m_diskPartList = G_PVL->getDiskPartList();
        m_diskCount = G_PVL->getDiskCount();
        m_partCountList = G_PVL->getPartCountList();
    } else {
        m_diskPartList.clear();
        m_diskCount = 0;
        m_partCountList.clear();
    }
    G_LogInfo.info(QStringLiteral("CModelSaveData::reloadModel() getDiskInfo Ok"));
}

void CModelSaveData::setHeaderLabels()
{
    // m_rowTotal still holds the row count of the previous layout here; the loop below renews it,
    // so the removal must come first.
    if (m_rowTotal > 0)
        removeRows(0, m_rowTotal);
    int row = 0;
    for (int d = 0; d < m_diskCount && d < m_partCountList.size(); ++d) {
        // Counting from 0 up to and including the record count makes room for the disk's own row:
        // disks with 3 and 2 records take rows 0 to 3 and 4 to 6, and m_rowTotal ends at 7.
        for (int p = 0; p <= m_partCountList.at(d); ++p) {
            if (p == 0) {
                setItem(row, 0, new QStandardItem);
            } else {
                for (int column = 0; column < 7; ++column) {
                    QStandardItem *item = new QStandardItem;
                    item->setEditable(false);
                    setItem(row, column, item);
                }
            }
            ++row;
        }
        m_rowTotal = row;
    }
    if (row == 0)
        m_rowTotal = 0;

    const char *const headers[7] = {
        QT_TR_NOOP("Partition"), QT_TR_NOOP("Type"), QT_TR_NOOP("Size"), QT_TR_NOOP("Used"),
        QT_TR_NOOP("Unused"), QT_TR_NOOP("Status"), QT_TR_NOOP("Pri/Log"),
    };
    // QT_TR_NOOP merely marks the texts for translation; tr() looks them up here, so a reload uses
    // the language installed at that time.
    for (int column = 0; column < 7; ++column) {
        QStandardItem *header = new QStandardItem(tr(headers[column]));
        header->setTextAlignment(column == 0 ? kLeft : kRight);
        setHorizontalHeaderItem(column, header);
    }
}

void CModelSaveData::fillModel()
{
    int row = 0;
    for (int d = 0; d < m_diskCount && d < m_diskPartList.size(); ++d) {
        const qint64 diskSize = G_PVL ? qint64(G_PVL->getDiskSize(d)) : 0;
        QStandardItem *diskItem = new QStandardItem(QStringLiteral("Disk") + QString::number(d) + QStringLiteral(" ")
                                                    + FormatDiskSize(diskSize, diskSize));
        QFont bold = diskItem->font();
        bold.setWeight(75);
        bold.setPointSizeF(8.8);
        diskItem->setFont(bold);
        setItem(row, 0, diskItem);
        ++row;

        const qint64 bytesPerSector = G_PVL ? qint64(G_PVL->getBytesPerSector(d)) : 512;
        for (const PartitionInfo &record : m_diskPartList.at(d)) {
            // A length beyond the signed range is a broken record; what follows is left blank.
            if (qint64(record.PartitionLength) < 0)
                return;
            // Lengths and free space come in sectors: 2048000 sectors of 512 bytes make 1048576000
            // bytes.
            const qint64 size = qint64(record.PartitionLength) * bytesPerSector;
            const qint64 free = record.FreeSectors * bytesPerSector;
            const bool unallocated = record.PartitionType == PSI_Unallocated;

            QString name;
            if (unallocated) {
                name = tr("*");
            } else {
                // strnlen() bounds the read by the field's size in case no terminating zero is
                // there, and left(2) keeps at most two characters, such as C and its colon.
                QString letter = QString::fromLatin1(record.DriveLetter, int(strnlen(record.DriveLetter, sizeof record.DriveLetter))).left(2);
                const quint32 type = record.PartitionType;
                if ((record.Attributes & PA_Hidden) || type == PSI_HiddenFAT16 || type == PSI_HiddenFAT32 || type == PSI_HiddenNTFS)
                    letter = tr("*");
                // Blanks line up the labels of lettered, hidden and letterless partitions.
                if (letter.isEmpty())
                    name = tr("     ");
                else if (letter == tr("*"))
                    name = letter + tr("    ");
                else
                    name = letter + tr("   ");
                int labelLength = 0;
                while (labelLength < 130 && record.VolumeLabel[labelLength] != 0)
                    ++labelLength;
                name += QString::fromUtf16(record.VolumeLabel, labelLength);
            }
            // setItem() below gives each cell to the model, which deletes it when the row goes;
            // the members merely point at the cells of the last row filled.
            m_nameItem = cellItem(name, kLeft);
            static const QIcon diskIcon(QStringLiteral(":/images//icon_disk16.png")); // decoded once, not per row
            m_nameItem->setIcon(diskIcon);
            m_typeItem = cellItem(GetPartitionTypeName(int(record.PartitionType)), kRight);
            m_sizeItem = cellItem(FormatDiskSize(size, size), kRight);
            const QString usedText = FormatDiskSize(size - free, size);
            const QString freeText = FormatDiskSize(free, size);
            // For a free region the two texts change places: the FreeSectors amount stands under
            // Used and the remainder under Unused.
            m_usedItem = cellItem(unallocated ? freeText : usedText, kRight);
            m_unusedItem = cellItem(unallocated ? usedText : freeText, kRight);
            m_statusItem = cellItem(GetPartitionAttributeText(record.Attributes), kRight);
            m_classItem = cellItem(GetPartitionClassName(record.PartitionClass), kRight);

            setItem(row, 0, m_nameItem);
            setItem(row, 1, m_typeItem);
            setItem(row, 2, m_sizeItem);
            setItem(row, 3, m_usedItem);
            setItem(row, 4, m_unusedItem);
            setItem(row, 5, m_statusItem);
            setItem(row, 6, m_classItem);
            ++row;
        }
    }
}
