/*
 * Builds disk images as files, hands them to the partitioning library and checks the outcome with
 * command line tools. make() writes the partition table, the makers of file systems fill the
 * partitions, and load() then names the images in VELNAR_DISKS and puts the binding in G_PVL until
 * unload(). The checks read the image files themselves, except position(), which asks the binding.
 * Programs run through run(), or through shell() where a command needs pipes or chaining. A sector
 * is 512 bytes; read() and write() count in bytes.
 */
#include "ImageFixture.h"

#include "CCommFunction.h"
#include "Globals.h"
#include "NtfsLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtEndian>

// Success means a normal exit with code 0 within the time limits. output is also filled when the
// program fails, but stays untouched if it can't be found or started.
bool ImageFixture::run(const QString &name, const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return false;
    QProcess process;
    // mtools refuses images whose geometry it finds odd; ours are plain sparse files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    // Ends the program's standard input; sfdisk would otherwise wait for more script until the
    // time limit.
    process.closeWriteChannel();
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

bool ImageFixture::run(const QString &name, const QStringList &arguments, const QByteArray &input, QString *output)
{
    QByteArray bytes;
    const bool ok = run(name, arguments, input, &bytes);
    if (output)
        *output = QString::fromLocal8Bit(bytes);
    return ok;
}

bool ImageFixture::makeImage(const QString &path, qint64 bytes, const QByteArray &script)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return false;
    file.close();
    return run(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), path},
                            script);
}

// Keeps failure and silence apart: null means the command did not start, ran too long or exited
// non-zero, while a success without output gives an empty array that is not null. Callers after a
// yes or no test isNull(); isEmpty() would turn a quiet success into a failure.
QByteArray ImageFixture::shell(const QString &command)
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

QMap<QString, QString> ImageFixture::probe(const QString &path)
{
    QByteArray text;
    QMap<QString, QString> values;
    run(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("export"), path},
        QByteArray(), &text);
    for (const QByteArray &line : text.split('\n')) {
        // Cuts at the first equals sign, so TYPE=vfat is stored as TYPE with the value vfat; lines
        // without a key are dropped.
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

QString ImageFixture::path(int disk) const
{
    return m_dir.filePath(QStringLiteral("disk%1.img").arg(disk));
}

bool ImageFixture::make(const QByteArray &partitions, qint64 bytes, int disk)
{
    if (!m_dir.isValid() || !makeImage(path(disk), bytes, "label: dos\n" + partitions))
        return false;
    // Highest disk number plus one, not a count of calls: making only disk 1 gives 2, and load()
    // then names disk 0 too.
    m_diskCount = qMax(m_diskCount, disk + 1);
    return true;
}

namespace {

// ntfscp stamps a copy with the time it ran; this puts the source's modification and access
// times back on it, as mcopy -m and mkfs.ext2 -d keep them, through the library the tools are built on.
bool keepNtfsTimes(const QString &part, const QString &name, const QDateTime &modified, const QDateTime &accessed)
{
    ntfs_volume *volume = ntfs_mount(QFile::encodeName(part).constData(), ntfs_mount_flags(0));
    if (!volume)
        return false;
    ntfs_inode *inode = ntfs_pathname_to_inode(volume, nullptr, ('/' + name).toUtf8().constData());
    bool ok = inode != nullptr;
    if (inode) {
        const auto ntfsTime = [](const QDateTime &t) {
            struct timespec spec{};
            spec.tv_sec = time_t(t.toSecsSinceEpoch());
            return timespec2ntfs(spec);
        };
        inode->last_data_change_time = ntfsTime(modified);
        inode->last_access_time = ntfsTime(accessed);
        // Both the file's own record and its entry in the folder's index carry the times.
        ntfs_inode_mark_dirty(inode);
        NInoFileNameSetDirty(inode);
        ok = ntfs_inode_close(inode) == 0;
    }
    // ntfs_umount() stands first so that the volume is released even when ok is already false.
    return ntfs_umount(volume, FALSE) == 0 && ok;
}

} // namespace

// Formats a file of its own, then copies it into the image at start. Both numbers are sectors: a
// length of 204800 makes a file of 104857600 bytes. mkfs.ext* takes folder while formatting; FAT
// and NTFS are filled afterwards, NTFS only with the files directly in folder, not its subfolders.
bool ImageFixture::makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder)
{
    const QString part = m_dir.filePath(QStringLiteral("part-%1.fs").arg(start));
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(length) * 512))
            return false;
    }
    QStringList arguments;
    if (mkfs == QLatin1String("mkntfs"))
        arguments << QStringLiteral("-q") << QStringLiteral("-F") << QStringLiteral("-Q");
    else if (mkfs.startsWith(QLatin1String("mkfs.ext")))
        arguments << QStringLiteral("-q") << QStringLiteral("-F");
    if (!folder.isEmpty() && mkfs.startsWith(QLatin1String("mkfs.ext")))
        arguments << QStringLiteral("-d") << folder;
    arguments << part;
    if (!run(mkfs, arguments))
        return false;
    if (!folder.isEmpty() && mkfs == QLatin1String("mkfs.fat")) {
        // No shell expands wildcards here, so the entries are listed by name; -s takes folders
        // with their contents, -m keeps the times.
        QStringList sources;
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            sources << QDir(folder).filePath(entry);
        if (!run(QStringLiteral("mcopy"), QStringList{QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("-i"), part}
                                                       + sources + QStringList{QStringLiteral("::/")}))
            return false;
    }
    if (!folder.isEmpty() && mkfs == QLatin1String("mkntfs")) {
        for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            // Taken before ntfscp reads the file and moves its access time to now.
            const QFileInfo source(QDir(folder).filePath(entry));
            const QDateTime modified = source.lastModified(), accessed = source.lastRead();
            if (!run(QStringLiteral("ntfscp"), {QStringLiteral("-f"), part, source.filePath(), QLatin1Char('/') + entry})
                || !keepNtfsTimes(part, entry, modified, accessed))
                return false;
        }
    }
    QFile in(part);
    QFile out(path());
    // ReadWrite keeps the rest of the image; WriteOnly alone would empty the file before the copy.
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite) || !out.seek(qint64(start) * 512))
        return false;
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (out.write(block) != block.size())
            return false;
    }
    in.close();
    QFile::remove(part);
    return true;
}

bool ImageFixture::writeSidecar(const QStringList &lines, int disk)
{
    QFile file(path(disk) + QStringLiteral(".velnar"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &line : lines)
        file.write(line.toLatin1() + '\n');
    return true;
}

bool ImageFixture::load()
{
    QStringList disks;
    for (int i = 0; i < qMax(1, m_diskCount); ++i)
        disks << path(i);
    // Set before LoadDll() and Init(), so the variable is in place when the library's code first
    // runs. Colons separate the paths, so a path must not contain one.
    qputenv("VELNAR_DISKS", disks.join(QLatin1Char(':')).toLocal8Bit());
    // From here on unload() has something to give back, even when a step below fails.
    m_loaded = true;
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    // The calls run in this order and stop at the first non-zero result, which leaves G_PVL as it
    // was.
    if (binding.LoadDll(library) != 0 || binding.Init() != 0 || binding.getDisk_PartInfo() != 0
        || binding.OpGetDiskPhyscialInfo() != 0)
        return false;
    G_PVL = &binding;
    CCommFunction::instance()->setMsgBoxResult(0);
    return true;
}

int ImageFixture::commit()
{
    // Kept for the caller, since getDisk_PartInfo() runs again even after a failed commit.
    const int rc = binding.OpCommit();
    binding.getDisk_PartInfo();
    return rc;
}

void ImageFixture::unload()
{
    if (!m_loaded)
        return;
    // Clears the global only if it still points at this fixture's binding, and before Release(),
    // so it is not left pointing at a released one.
    if (G_PVL == &binding)
        G_PVL = nullptr;
    binding.Release();
    qunsetenv("VELNAR_DISKS");
    m_loaded = false;
}

// Gives an index into the first disk's records, unallocated ones counted too. An unallocated
// record with the same start is passed over; no match or no disk gives -1.
int ImageFixture::position(quint64 start) const
{
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == start && records.at(i).PartitionType != PSI_Unallocated)
            return i;
    }
    return -1;
}

// Decodes one 16-byte entry of the table at byte 446: index 1 reads from byte 462. Only 0 to 3 are
// entries, since 446 + 64 is 510, where the boot signature begins. A short read gives a default
// Entry.
ImageFixture::Entry ImageFixture::mbrEntry(int index) const
{
    const QByteArray bytes = read(446 + 16 * index, 16);
    Entry e;
    if (bytes.size() != 16)
        return e;
    e.boot = quint8(bytes.at(0));
    e.type = quint8(bytes.at(4));
    e.start = qFromLittleEndian<quint32>(bytes.constData() + 8);
    e.length = qFromLittleEndian<quint32>(bytes.constData() + 12);
    return e;
}

// A failure gives a line of text rather than an empty list, so it can't pass for a disk without
// partitions.
QStringList ImageFixture::sfdiskPartitions(int disk) const
{
    QByteArray dump;
    if (!run(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), path(disk)}, QByteArray(), &dump))
        return {QStringLiteral("sfdisk failed")};
    QStringList out;
    for (const QString &line : QString::fromUtf8(dump).split(QLatin1Char('\n'))) {
        if (!line.startsWith(path(disk)))
            continue;
        // For example, "start=   2048, size=   20480, type=83" shrinks to "start= 2048, size=
        // 20480, type=83" and ends as "start=2048 size=20480 type=83".
        QString fields = line.mid(line.indexOf(QLatin1Char(':')) + 1).simplified();
        fields.replace(QStringLiteral("= "), QStringLiteral("="));
        fields.remove(QLatin1Char(','));
        out << fields;
    }
    return out;
}

QByteArray ImageFixture::read(qint64 offset, qint64 length, int disk) const
{
    QFile file(path(disk));
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

bool ImageFixture::write(qint64 offset, const QByteArray &bytes, int disk)
{
    QFile file(path(disk));
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

QByteArray ImageFixture::readSectors(quint64 start, quint64 sectors, int disk) const
{
    return read(qint64(start * 512), qint64(sectors * 512), disk);
}

bool ImageFixture::writeSectors(quint64 start, const QByteArray &bytes, int disk)
{
    return write(qint64(start * 512), bytes, disk);
}

QString ImageFixture::extract(quint64 start, quint64 sectors, int disk) const
{
    const QString file = m_dir.filePath(QStringLiteral("part-%1-%2.img").arg(disk).arg(start));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(readSectors(start, sectors, disk));
    return file;
}

QString ImageFixture::sfdiskDump(int disk) const
{
    return QString::fromLatin1(shell(QStringLiteral("sfdisk -d '%1'").arg(path(disk))));
}

QList<ImageFixture::Part> ImageFixture::table(int disk) const
{
    QByteArray json;
    QList<Part> parts;
    if (!run(QStringLiteral("sfdisk"), {QStringLiteral("-J"), path(disk)}, QByteArray(), &json))
        return parts;
    const QJsonArray list =
        QJsonDocument::fromJson(json).object().value("partitiontable").toObject().value("partitions").toArray();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        // JSON numbers arrive as doubles, which hold whole numbers exactly up to 2 to the power of
        // 53, well beyond an MBR table's 32-bit sectors.
        parts << Part{quint64(o.value("start").toDouble()), quint64(o.value("size").toDouble()),
                      o.value("type").toString()};
    }
    return parts;
}

// Names a partition in mtools' image@@offset form, with the offset in bytes: start 2048 gives
// @@1048576. The quotes belong to the result, for use in shell().
QString ImageFixture::at(quint64 start, int disk) const
{
    return QStringLiteral("'%1@@%2'").arg(path(disk)).arg(start * 512);
}

// mkfs.fat takes --offset in sectors but the size in blocks of 1024 bytes, hence the halving:
// 20480 sectors are 10240 blocks. label goes in unquoted, so it must be a single shell word.
bool ImageFixture::makeFat16(quint64 start, quint64 sectors, const QString &label, int disk) const
{
    return !shell(QStringLiteral("mkfs.fat -F 16 -s 4 -n %1 --offset %2 '%3' %4")
                      .arg(label)
                      .arg(start)
                      .arg(path(disk))
                      .arg(sectors / 2))
                .isNull();
}

// One sector per cluster keeps the cluster count high, as FAT32 needs at least 65525 of them.
bool ImageFixture::makeFat32(quint64 start, quint64 sectors, const QString &label, int disk) const
{
    return !shell(QStringLiteral("mkfs.fat -F 32 -s 1 -n %1 --offset %2 '%3' %4")
                      .arg(label)
                      .arg(start)
                      .arg(path(disk))
                      .arg(sectors / 2))
                .isNull();
}

// The iflag values make skip and count bytes while bs stays at 1M, so start 2048 gives
// skip=1048576.
QString ImageFixture::extractCommand(quint64 start, quint64 sectors, const QString &file, int disk) const
{
    return QStringLiteral("dd if='%1' of='%2' bs=1M iflag=skip_bytes,count_bytes skip=%3 count=%4 conv=sparse status=none")
        .arg(path(disk), file)
        .arg(start * 512)
        .arg(sectors * 512);
}

// Returns the sum of the random file put on the volume, or null if any step failed. -p, -H and -S
// tell mkntfs the start sector and geometry, which a plain file can't supply. notrunc matters:
// without it dd would cut the image off at the seek offset. name and label go in unquoted and must
// be single shell words.
QByteArray ImageFixture::makeNtfsWithFile(quint64 start, quint64 sectors, const QString &label, const QString &name,
                                          int bytes, int disk) const
{
    const QString part = path(disk) + QStringLiteral(".ntfs");
    const QString local = path(disk) + QStringLiteral(".") + name;
    return shell(QStringLiteral("truncate -s %1 '%2' && mkntfs -q -F -Q -L %3 -p %4 -H 255 -S 63 '%2' && "
                                "head -c %5 /dev/urandom > '%6' && ntfscp -q '%2' '%6' %7 && "
                                "dd if='%2' of='%8' bs=1M oflag=seek_bytes seek=%9 conv=notrunc,sparse status=none && "
                                "sha256sum < '%6'")
                     .arg(sectors * 512)
                     .arg(part, label)
                     .arg(start)
                     .arg(bytes)
                     .arg(local, name, path(disk))
                     .arg(start * 512));
}

// The result compares directly with makeNtfsWithFile()'s, because both sums read standard input
// and so carry no file name. It overwrites the .ntfs file beside the image, as ntfsIsClean() does.
QByteArray ImageFixture::ntfsFileSum(quint64 start, quint64 sectors, const QString &name, int disk) const
{
    const QString part = path(disk) + QStringLiteral(".ntfs");
    // A resized NTFS is marked for a check at the next boot, which ntfscat heeds unless forced.
    return shell(extractCommand(start, sectors, part, disk) + QStringLiteral(" && ntfscat -f '%1' %2 | sha256sum").arg(part, name));
}

bool ImageFixture::ntfsIsClean(quint64 start, quint64 sectors, int disk) const
{
    // The check runs on a copy, and -n keeps ntfsfix from writing; its exit status decides.
    const QString part = path(disk) + QStringLiteral(".ntfs");
    return !shell(extractCommand(start, sectors, part, disk) + QStringLiteral(" && ntfsfix -n '%1'").arg(part)).isNull();
}

// The content is random, so the sum of the local copy returned here is what fileSum() has to match
// later.
QByteArray ImageFixture::putRandomFile(quint64 start, const QString &name, int bytes, int disk) const
{
    const QString local = path(disk) + QStringLiteral(".") + name;
    return shell(QStringLiteral("head -c %1 /dev/urandom > '%2' && mcopy -i %3 '%2' ::%4 && sha256sum < '%2'")
                     .arg(bytes)
                     .arg(local, at(start, disk), name));
}

QByteArray ImageFixture::fileSum(quint64 start, const QString &name, int disk) const
{
    // The dash sends the file to standard output, so nothing is left beside the image.
    return shell(QStringLiteral("mcopy -n -i %1 ::%2 - | sha256sum").arg(at(start, disk), name));
}

QString ImageFixture::blkidValue(quint64 start, const QString &tag, int disk) const
{
    // -O wants bytes, hence the 512. A missing tag and a failed command both end as an empty
    // string.
    return QString::fromLatin1(
               shell(QStringLiteral("blkid -p -O %1 -o value -s %2 '%3'").arg(start * 512).arg(tag, path(disk))))
        .trimmed();
}

bool ImageFixture::fatIsClean(quint64 start, quint64 sectors, int disk) const
{
    // fsck.fat gets a copy of the partition, and -n stops it from asking or changing anything;
    // errors it finds make it exit non-zero, so shell() returns null.
    const QString part = path(disk) + QStringLiteral(".part");
    return !shell(QStringLiteral("dd if='%1' of='%2' bs=1M iflag=skip_bytes,count_bytes skip=%3 count=%4 conv=sparse "
                                 "status=none && fsck.fat -n '%2'")
                      .arg(path(disk), part)
                      .arg(start * 512)
                      .arg(sectors * 512))
                .isNull();
}

