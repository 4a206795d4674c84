/*
 * Turns the records of found partitions into rows of six read-only cells. The model starts with
 * one row of empty cells, which the first find overwrites. setFoundPartitions() writes from row 0
 * on and notes how many rows it wrote, and removeFoundRows() drops that many, after which
 * initHeader() can bring the empty row back.
 */
#include "ModelView.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QIcon>
#include <QStandardItem>

namespace {
const int kColumns = 6;
}

ModelView::ModelView(QObject *parent)
    : QStandardItemModel(parent)
    , m_commFunction(CCommFunction::instance())
{
    initHeader();
}

ModelView::~ModelView() = default;

void ModelView::initHeader()
{
    // One row of empty cells until the first find: the table never shows as a bare header.
    for (int column = 0; column < kColumns; ++column) {
        // The model owns these items and deletes them once row 0 is overwritten, so the kept
        // pointers hold good only until then.
        m_placeholder[column] = new QStandardItem(QString());
        m_placeholder[column]->setEditable(false);
        setItem(0, column, m_placeholder[column]);
    }
    const QString headers[kColumns] = {tr("Disk"), tr("Partition"), tr("Volume"),
                                       tr("Capacity"), tr("Type"), tr("Start Sector")};
    for (int column = 0; column < kColumns; ++column) {
        auto *header = new QStandardItem(headers[column]);
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setHorizontalHeaderItem(column, header);
    }
}

void ModelView::setFoundPartitions(const QVector<PartitionInfo> &records, int count)
{
    // The count can run ahead of the copy while the search still appends.
    const int rows = qMax(0, qMin(count, records.size()));
    // With a count of 5 and 3 records copied so far, rows is 3; a negative count gives 0 and
    // writes nothing.
    for (int r = 0; r < rows; ++r) {
        const PartitionInfo &record = records.at(r);
        setItem(r, 0, new QStandardItem(tr("Disk") + QString::number(record.disk_num)));

        m_commFunction->updateAvailableDriveLetters();
        m_driveLetters = m_commFunction->getAvailableDriveLetters();

        // Reads up to two characters and stops early at a terminator, so the field need not be
        // terminated.
        QString letter = QString::fromLatin1(record.DriveLetter, int(qstrnlen(record.DriveLetter, 2)));
        // Row r shows the r-th available letter after the record's own text; once the letters run
        // out, only that text is shown.
        if (r < m_driveLetters.size())
            letter += m_driveLetters.at(r);
        setItem(r, 1, new QStandardItem(QIcon(QStringLiteral(":/images//icon_disk16.png")), letter));
        setItem(r, 2, new QStandardItem(GetVolumeLabelText(record)));
        // PartitionLength counts sectors: 2048 of them at 512 bytes, the size taken when there is
        // no engine, give 1048576 bytes. The product is formed in 64 bits so that large partitions
        // don't overflow.
        const qint64 bytesPerSector = G_PVL ? qint64(G_PVL->getBytesPerSector(int(record.disk_num))) : 512;
        const qint64 bytes = qint64(record.PartitionLength) * bytesPerSector;
        setItem(r, 3, new QStandardItem(FormatDiskSize(bytes, bytes)));
        setItem(r, 4, new QStandardItem(GetFileSystemName(int(record.PartitionType))));
        setItem(r, 5, new QStandardItem(QString::number(qint64(record.StartingOffset))));
        for (int column = 0; column < kColumns; ++column)
            item(r, column)->setEditable(false);
    }
    m_rowCount = rows;
}

void ModelView::removeFoundRows()
{
    // The empty starting row isn't counted in m_rowCount, so a call before the first find removes
    // nothing.
    removeRows(0, qMin(m_rowCount, rowCount()));
    m_rowCount = 0;
}
