/*
 * Finds the partition that carries a drive letter and opens its file system from the disk image it
 * lies in, through a read-only descriptor. The constructor normalises the letter and calls
 * resolve(), which searches the engine's records and passes the matching one to open(). Each call
 * of open() replaces the descriptor and volume of the one before. Failures end up as a readable
 * text.
 */
#include "DriveRoot.h"

#include "CGetDiskInfo.h"
#include "Globals.h"
#include "Volume.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A listed type only admits the partition to Volume::open(), which may still find no fitting file
// system.
bool readableKind(quint32 partitionType)
{
    switch (partitionType) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x1B: case 0x1C: case 0x1E:
    case 0x83:
    case 0x07: case 0x17:
        return true;
    default:
        return false;
    }
}

} // namespace

DriveRoot::DriveRoot(const QString &driveLetter, QObject *parent) : QObject(parent)
{
    const QString text = driveLetter.trimmed();
    // Accepts one ASCII letter, alone or followed by a colon: "c" and "c:/x" both give "C:", while
    // "cd" leaves m_letter empty.
    if (!text.isEmpty() && text.at(0).isLetter() && text.at(0).unicode() < 128
        && (text.size() == 1 || text.at(1) == QLatin1Char(':')))
        m_letter = text.at(0).toUpper() + QStringLiteral(":");
    resolve();
}

DriveRoot::~DriveRoot()
{
    // The volume was opened on m_fd, so it goes before the descriptor is closed.
    m_volume.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

QString DriveRoot::displayPath(const QString &volumePath) const
{
    // Without a letter the path comes back unchanged; with "D:", an empty path gives "D:/" and
    // "a/b" gives "D:/a/b".
    if (m_letter.isEmpty())
        return volumePath;
    if (volumePath.isEmpty() || volumePath == QLatin1String("/"))
        return m_letter + QLatin1Char('/');
    return m_letter + (volumePath.startsWith(QLatin1Char('/')) ? volumePath : QLatin1Char('/') + volumePath);
}

void DriveRoot::resolve()
{
    if (m_letter.isEmpty()) {
        m_error = tr("This partition has no drive letter, so its files cannot be shown.");
        return;
    }
    if (!G_PVL) {
        m_error = tr("The disks have not been read, so drive %1 cannot be shown.").arg(m_letter);
        return;
    }
    const QVector<QVector<PartitionInfo>> disks = G_PVL->getDiskPartList();
    // The first matching record ends the search, whether or not it can be opened. Every way out
    // sets m_error except a successful open().
    for (int disk = 0; disk < disks.size(); ++disk) {
        for (const PartitionInfo &record : disks.at(disk)) {
            if (record.PartitionType == PSI_Unallocated || record.DriveLetter[4] != 0
                || QString::fromLatin1(record.DriveLetter).toUpper() != m_letter)
                continue;
            DiskPhysicalInfo physical{};
            G_PVL->getDiskPhysicalInfo(&physical, disk);
            // Forces a terminator, so the conversion below cannot read past the array.
            physical.Identifier[sizeof physical.Identifier - 1] = 0;
            const QString identifier = QString::fromLocal8Bit(physical.Identifier);
            if (!identifier.startsWith(QLatin1String("img:"))) {
                m_error = tr("Drive %1 is not on a disk image, so its files cannot be shown.").arg(m_letter);
                return;
            }
            QString reason;
            if (!open(identifier.mid(4), record.StartingOffset, record.PartitionLength, record.PartitionType, &reason))
                m_error = tr("The files of drive %1 cannot be shown. %2").arg(m_letter, reason);
            return;
        }
    }
    m_error = tr("No partition has the drive letter %1.").arg(m_letter);
}

bool DriveRoot::open(const QString &imagePath, quint64 startSector, quint64 lengthSectors, quint32 partitionType,
                     QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    m_volume.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    // Non-blocking until the file is known to be a regular one: a FIFO would wait for a writer.
    m_fd = ::open(QFile::encodeName(imagePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    // Sectors count 512 bytes here: start 2048 and length 204800 give offset 1048576 and length
    // 104857600, so the image needs at least 105906176 bytes.
    const quint64 offset = startSector * 512, length = lengthSectors * 512;
    // The order matters: fstat() needs a valid descriptor, and st is meaningful only once fstat()
    // has succeeded. A descriptor that fails a later test stays in m_fd until the next open() or
    // the destructor closes it.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || lengthSectors == 0
        || quint64(st.st_size) < offset + length) {
        reason = QObject::tr("The partition lies outside its disk image.");
        return false;
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    if (!readableKind(partitionType)) {
        reason = QObject::tr("Its file system cannot be read here.");
        return false;
    }
    m_volume = velnar::volumes::Volume::open(m_fd, offset, length, false);
    if (!m_volume) {
        reason = QObject::tr("No file system that fits the partition was found in it.");
        return false;
    }
    return true;
}
