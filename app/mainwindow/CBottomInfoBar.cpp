/*
 * Shows either a disk's details or one partition's figures in the same two rows of three labels.
 * setTheDiskinfo() fills and shows all six, while setThePartInfo() hides them all and brings back
 * those that suit the kind of region. Both read the engine's data through G_PVL and remember the
 * disk in m_disk, which lets dropPartInfo() return from a partition to its disk.
 */
#include "CBottomInfoBar.h"
#include "PictureBrush.h"

#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>
#include <cstring>

namespace {

// The field may fill its array without a closing zero, so the length is bounded by the array's
// size.
QString fieldText(const char *field, size_t size)
{
    return QString::fromLocal8Bit(field, int(strnlen(field, size)));
}

QString percentText(double value)
{
    // Rounds to the nearest whole number, halves away from zero: 74.5 becomes "75%".
    return QString::number(std::llround(value)) + QStringLiteral("%");
}

} // namespace

CBottomInfoBar *CBottomInfoBar::instance()
{
    // Made on the first call, which therefore has to come after the QApplication exists.
    static CBottomInfoBar *bar = new CBottomInfoBar;
    return bar;
}

CBottomInfoBar::CBottomInfoBar()
    : QWidget(nullptr)
    , m_commFunction(CCommFunction::instance())
{
    std::memset(&m_diskInfo, 0, sizeof m_diskInfo);

    m_iconLabel = new QLabel;
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/images/icon_disk.png")));

    // QT_TR_NOOP only marks these texts for translation; tr() looks them up when the labels are
    // made.
    const char *const initial[2][3] = {
        {QT_TR_NOOP("Model:"), QT_TR_NOOP("Serial:"), QT_TR_NOOP("Scheme:")},
        {QT_TR_NOOP("Type:"), QT_TR_NOOP("Identifier:"), QT_TR_NOOP("Capacity:")},
    };
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(60);
    m_grid->setContentsMargins(0, 6, 0, 6);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            m_labels[row][column] = new QLabel(tr(initial[row][column]));
            m_grid->addWidget(m_labels[row][column], row, column, Qt::AlignLeft);
        }
    }

    m_layout = new QHBoxLayout(this);
    m_layout->addSpacing(50);
    m_layout->addWidget(m_iconLabel);
    m_layout->addSpacing(50);
    m_layout->addLayout(m_grid);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->setContentsMargins(0, 0, 0, 0);

    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, PictureBrush(QStringLiteral(":/images/tools.png")));
    setPalette(pal);
    // The picture is set as the palette's Window brush, which a plain child widget paints only
    // with this switched on.
    setAutoFillBackground(true);

    // Two rows of labels share the 50-pixel bar less 12 pixels of grid margin: 19 pixels a
    // row, which holds a 12-pixel font. Each label gets it itself, because the style sheet of
    // the frame around the bar gives every label under it the application's font otherwise.
    QFont barFont(QStringLiteral("Sans Serif"));
    barFont.setStyleHint(QFont::SansSerif);
    barFont.setPixelSize(12);
    setFont(barFont);
    for (auto &row : m_labels) {
        for (QLabel *label : row)
            label->setFont(barFont);
    }
    setFixedHeight(50);

    // Needs the labels to exist, so it comes last. If the engine is not there yet, the fields
    // start out empty.
    setTheDiskinfo(0, 0);
}

QLabel *CBottomInfoBar::cellLabel(int row, int column) const
{
    return m_labels[row][column];
}

void CBottomInfoBar::setTheDiskinfo(int32_t, int32_t disk)
{
    // Kept even when the disk is not in the cache, so dropPartInfo() asks for the same number
    // again.
    m_disk = disk;
    std::memset(&m_diskInfo, 0, sizeof m_diskInfo);
    quint64 diskSize = 0;
    // A disk the cache does not hold shows empty fields rather than another disk's.
    if (G_PVL && disk >= 0 && disk < G_PVL->getDiskCount()) {
        G_PVL->getDiskPhysicalInfo(&m_diskInfo, disk);
        diskSize = G_PVL->getDiskSize(disk);
    }

    QString identifier = fieldText(m_diskInfo.Identifier, sizeof m_diskInfo.Identifier);
    // The first four characters are dropped: "ABCD1234" shows as "1234", exactly four leave
    // nothing, and a shorter text is kept whole.
    if (identifier.size() >= 4)
        identifier = identifier.mid(4);
    const QString model = fieldText(m_diskInfo.Model, sizeof m_diskInfo.Model);
    const QString serial = fieldText(m_diskInfo.Serial, sizeof m_diskInfo.Serial);
    const QString scheme = fieldText(m_diskInfo.Scheme, sizeof m_diskInfo.Scheme);
    QString type = fieldText(m_diskInfo.Type, sizeof m_diskInfo.Type);
    for (QChar &c : type) {
        // Tabs and line breaks would upset the single-line label, so each becomes a plain space.
        if (c.isSpace())
            c = QLatin1Char(' ');
    }
    // Divides by 1024 three times: 500107862016 bytes read "465.76 GB".
    const QString capacity = QString::number(double(diskSize) * (1.0 / 1024) * (1.0 / 1024) * (1.0 / 1024), 'f', 2)
        + QStringLiteral(" GB");

    // setThePartInfo() may have hidden some of them.
    for (auto &row : m_labels) {
        for (QLabel *label : row)
            label->show();
    }
    m_labels[0][0]->setText(tr("Model: ") + model);
    m_labels[0][1]->setText(tr("Serial: ") + serial);
    m_labels[0][2]->setText(tr("Scheme: ") + scheme);
    m_labels[1][0]->setText(tr("Type: ") + type);
    m_labels[1][1]->setText(tr("Identifier: ") + identifier);
    m_labels[1][2]->setText(tr("Capacity: ") + capacity);
}

// Without an engine, or with an index out of range, the bar keeps what it shows and m_disk stays
// as it was.
void CBottomInfoBar::setThePartInfo(int32_t disk, int32_t part)
{
    if (!G_PVL)
        return;
    // Held in a member because record below refers into it; the list must not be replaced while
    // record is in use.
    m_diskPartList = G_PVL->getDiskPartList();
    if (disk < 0 || disk >= m_diskPartList.size() || part < 0 || part >= m_diskPartList.at(disk).size())
        return;
    const PartitionInfo &record = m_diskPartList.at(disk).at(part);
    m_disk = disk;

    const QString status = GetPartitionAttributeText(record.Attributes);

    // At most two characters are kept, so "C:\" would show as "C:".
    QString letter = QString::fromLatin1(record.DriveLetter, int(strnlen(record.DriveLetter, sizeof record.DriveLetter))).left(2);
    if (letter.isEmpty()) {
        // An unallocated or hidden region without a letter gets "*", any other "None".
        if (record.PartitionType == PSI_Unallocated || (record.Attributes & PA_Hidden))
            letter = QStringLiteral("*");
        else
            letter = QStringLiteral("None");
    }
    int labelLength = 0;
    // Stops at the first zero or at the end of the 130-unit field, whichever comes first.
    while (labelLength < 130 && record.VolumeLabel[labelLength] != 0)
        ++labelLength;
    const QString typeName = GetPartitionTypeName(int(record.PartitionType));
    const QString partitionText = QString::fromUtf16(record.VolumeLabel, labelLength) + QStringLiteral("(") + letter
        + QStringLiteral(")") + QStringLiteral(" ") + typeName;

    const qint64 bytesPerSector = qint64(G_PVL->getBytesPerSector(disk));
    const qint64 size = qint64(record.PartitionLength) * bytesPerSector;
    const qint64 free = record.FreeSectors * bytesPerSector;
    // Used space is not read but derived: of 1000 sectors with 250 free, 750 are used, giving 75%
    // and 25%.
    const qint64 used = size - free;
    // A region of no size is shown as wholly unused rather than as a division by zero.
    const double usedPercent = size != 0 ? 100.0 * double(used) / double(size) : 0.0;
    const double freePercent = size != 0 ? 100.0 * double(free) / double(size) : 0.0;

    const QString sizeText = FormatDiskSize(size, size);
    const QString usedText = FormatDiskSize(used, size) + QStringLiteral("   ") + percentText(usedPercent);
    const QString unusedText = FormatDiskSize(free, size) + QStringLiteral("   ") + percentText(freePercent);

    // Everything is hidden first, so that no label keeps a disk's text or that of another kind of
    // region; each branch then shows just the labels it has filled.
    for (auto &row : m_labels) {
        for (QLabel *label : row)
            label->hide();
    }
    if (record.PartitionType == PSI_Unallocated) {
        m_labels[0][0]->setText(tr("Size: ") + sizeText);
        m_labels[0][0]->show();
    } else if (record.PartitionType == PSI_Unformatted) {
        m_labels[0][0]->setText(tr("Size: ") + sizeText);
        m_labels[1][0]->setText(tr("Type: ") + typeName);
        m_labels[0][0]->show();
        m_labels[1][0]->show();
    } else {
        // A partition with a file system fills five cells; the last one of the second row stays
        // hidden.
        m_labels[0][0]->setText(tr("Used: ") + usedText);
        m_labels[0][1]->setText(tr("Size: ") + sizeText + QStringLiteral("   100%"));
        m_labels[0][2]->setText(tr("Status: ") + status);
        m_labels[1][0]->setText(tr("Unused: ") + unusedText);
        m_labels[1][1]->setText(tr("Partition: ") + partitionText);
        for (int column = 0; column < 3; ++column)
            m_labels[0][column]->show();
        m_labels[1][0]->show();
        m_labels[1][1]->show();
    }
}

// Reads the disk again rather than restoring old texts, so the fields are current and all six
// labels return.
void CBottomInfoBar::dropPartInfo()
{
    setTheDiskinfo(0, m_disk);
}
