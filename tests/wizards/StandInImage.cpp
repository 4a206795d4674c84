/*
 * Builds partitioned disk images as plain files and inspects them, so that partition work can be
 * checked without a real disk. The image has to be created first, which lays down the partition
 * table; then partitions are formatted and filled, and sums, tags and check results are read back.
 * The methods share the image at m_path and helper files beside it. Positions and lengths are in
 * sectors of 512 bytes.
 */
#include "StandInImage.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

// Returns the command's standard output, or a null array when it did not start, ran out of time or
// ended with an error. Callers test isNull() and not isEmpty(), since a successful command may
// print nothing.
QByteArray StandInImage::shell(const QString &command)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/sbin:") + env.value(QStringLiteral("PATH")));
    // Partition images are not whole disks: mtools must not insist on a disk geometry.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return QByteArray();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    const QByteArray out = process.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

QString StandInImage::at(quint64 start) const
{
    // mtools takes image and byte offset joined by @@: sector 2048 becomes 1048576.
    return QStringLiteral("'%1@@%2'").arg(m_path).arg(start * 512);
}

bool StandInImage::create(int sizeMiB, const QByteArray &sfdiskScript) const
{
    QFile file(m_path);
    // The cast comes before the shift, or 2048 MiB and more would overflow an int.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(sizeMiB) << 20))
        return false;
    file.close();
    QProcess process;
    process.start(QStringLiteral("/usr/sbin/sfdisk"),
                  {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), m_path});
    if (!process.waitForStarted(10000))
        return false;
    process.write(sfdiskScript);
    // sfdisk reads its script up to the end of input and would otherwise wait until the timeout.
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool StandInImage::makeFat16(quint64 start, quint64 sectors, const QString &label) const
{
    // mkfs.fat takes the offset in sectors but the size in blocks of 1024 bytes, hence the
    // halving.
    return !shell(QStringLiteral("mkfs.fat -F 16 -s 4 -n %1 --offset %2 '%3' %4")
                      .arg(label)
                      .arg(start)
                      .arg(m_path)
                      .arg(sectors / 2))
                .isNull();
}

bool StandInImage::makeFat32(quint64 start, quint64 sectors, const QString &label) const
{
    // One-sector clusters give even a small partition the many clusters FAT32 needs.
    return !shell(QStringLiteral("mkfs.fat -F 32 -s 1 -n %1 --offset %2 '%3' %4")
                      .arg(label)
                      .arg(start)
                      .arg(m_path)
                      .arg(sectors / 2))
                .isNull();
}

QString StandInImage::extract(quint64 start, quint64 sectors, const QString &file) const
{
    return QStringLiteral("dd if='%1' of='%2' bs=512 skip=%3 count=%4 conv=sparse status=none")
        .arg(m_path, file)
        .arg(start)
        .arg(sectors);
}

QByteArray StandInImage::makeNtfsWithFile(quint64 start, quint64 sectors, const QString &label, const QString &name,
                                          int bytes) const
{
    const QString part = m_path + QStringLiteral(".ntfs");
    const QString local = m_path + QStringLiteral(".") + name;
    // The volume is made in its own file and then copied into the image; without notrunc dd would
    // cut off what follows. Each arg() call fills the lowest markers left, so their order counts.
    // The sum is read from standard input, which gives it the same form as in ntfsFileSum().
    return shell(QStringLiteral("truncate -s %1 '%2' && mkntfs -q -F -Q -L %3 -p %4 -H 255 -S 63 '%2' && "
                                "head -c %5 /dev/urandom > '%6' && ntfscp -q '%2' '%6' %7 && "
                                "dd if='%2' of='%8' bs=512 seek=%4 conv=notrunc,sparse status=none && "
                                "sha256sum < '%6'")
                     .arg(sectors * 512)
                     .arg(part, label)
                     .arg(start)
                     .arg(bytes)
                     .arg(local, name, m_path));
}

QByteArray StandInImage::ntfsFileSum(quint64 start, quint64 sectors, const QString &name) const
{
    const QString part = m_path + QStringLiteral(".ntfs");
    // A resized NTFS is marked for a check at the next boot, which ntfscat heeds unless forced.
    return shell(extract(start, sectors, part) + QStringLiteral(" && ntfscat -f '%1' %2 | sha256sum").arg(part, name));
}

bool StandInImage::ntfsIsClean(quint64 start, quint64 sectors) const
{
    const QString part = m_path + QStringLiteral(".ntfs");
    return !shell(extract(start, sectors, part) + QStringLiteral(" && ntfsfix -n '%1'").arg(part)).isNull();
}

QByteArray StandInImage::putRandomFile(quint64 start, const QString &name, int bytes) const
{
    const QString local = m_path + QStringLiteral(".") + name;
    return shell(QStringLiteral("head -c %1 /dev/urandom > '%2' && mcopy -i %3 '%2' ::%4 && sha256sum < '%2'")
                     .arg(bytes)
                     .arg(local, at(start), name));
}

QByteArray StandInImage::fileSum(quint64 start, const QString &name) const
{
    return shell(QStringLiteral("mcopy -n -i %1 ::%2 - | sha256sum").arg(at(start), name));
}

QString StandInImage::blkidValue(quint64 start, const QString &tag) const
{
    // An empty string stands for a missing tag as well as for a failed command.
    return QString::fromLatin1(
               shell(QStringLiteral("blkid -p -O %1 -o value -s %2 '%3'").arg(start * 512).arg(tag, m_path)))
        .trimmed();
}

bool StandInImage::fatIsClean(quint64 start, quint64 sectors) const
{
    const QString part = m_path + QStringLiteral(".part");
    // The check runs on a copy and with -n, so the image stays as it is; errors found give a
    // non-zero status and thus null.
    return !shell(QStringLiteral("dd if='%1' of='%2' bs=512 skip=%3 count=%4 conv=sparse status=none && fsck.fat -n '%2'")
                      .arg(m_path, part)
                      .arg(start)
                      .arg(sectors))
                .isNull();
}

QString StandInImage::sfdiskDump() const
{
    // The dump has the form of the script that create() feeds to sfdisk.
    return QString::fromLatin1(shell(QStringLiteral("sfdisk -d '%1'").arg(m_path)));
}
