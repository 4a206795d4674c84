/*
 * Builds a disk image file, serves it through the engine library and reads the result back. make()
 * writes the partition table, makeFileSystem() formats a separate file and copies it into the
 * partition's sectors, and load() then publishes the binding in G_PVL. Dialogs queue work that
 * commit() applies, and unload() undoes what load() set up. The readers open the image file
 * directly rather than asking the engine, so they check what really reached the disk.
 */
#include "DialogFixtureImage.h"

#include "CCommFunction.h"
#include "DialogFixture.h"
#include "Globals.h"
#include "NtfsLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

DialogFixtureImage::DialogFixtureImage() : m_image(m_dir.filePath(QStringLiteral("disk0.img")))
{
}

bool DialogFixtureImage::make(const QByteArray &partitions, qint64 bytes)
{
    return m_dir.isValid() && dialogFixtureMakeImage(m_image, bytes, "label: dos\n" + partitions);
}

namespace {

// ntfscp stamps a copy with the time it ran; this puts the source's modification and access
// times back on it, as mcopy -m and mkfs.ext2 -d keep them, through the library the tools are built on.
bool keepNtfsTimes(const QString &part, const QString &name, const QDateTime &modified, const QDateTime &accessed)
{
    ntfs_volume *volume = ntfs_mount(QFile::encodeName(part).constData(), ntfs_mount_flags(0));
    if (!volume)
        return false;
    // The name is looked up from the volume's root, so only top-level files can be restamped.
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
        // Closing writes the changed times out, so its result counts as part of success.
        ok = ntfs_inode_close(inode) == 0;
    }
    // The unmount stands first in the condition so that it runs even when the file was not found
    // or did not close properly.
    return ntfs_umount(volume, FALSE) == 0 && ok;
}

} // namespace

bool DialogFixtureImage::makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder)
{
    const QString part = m_dir.filePath(QStringLiteral("part-%1.fs").arg(start));
    {
        // The inner block closes the file before the mkfs tool opens it.
        QFile file(part);
        // Lengths are in 512-byte sectors: 4096 sectors give a file of 2097152 bytes.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(length) * 512))
            return false;
    }
    QStringList arguments;
    // mkntfs needs -F to accept a plain file instead of a block device; -Q skips zeroing and the
    // bad-sector check.
    if (mkfs == QLatin1String("mkntfs"))
        arguments << QStringLiteral("-q") << QStringLiteral("-F") << QStringLiteral("-Q");
    else if (mkfs.startsWith(QLatin1String("mkfs.ext")))
        arguments << QStringLiteral("-q") << QStringLiteral("-F");
    // The ext tools fill the file system while making it; FAT and NTFS are filled by separate
    // tools further down.
    if (!folder.isEmpty() && mkfs.startsWith(QLatin1String("mkfs.ext")))
        arguments << QStringLiteral("-d") << folder;
    arguments << part;
    if (!dialogFixtureRun(mkfs, arguments))
        return false;
    if (!folder.isEmpty() && mkfs == QLatin1String("mkfs.fat")) {
        QStringList sources;
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            sources << QDir(folder).filePath(entry);
        if (!dialogFixtureRun(QStringLiteral("mcopy"), QStringList{QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("-i"), part}
                                                       + sources + QStringList{QStringLiteral("::/")}))
            return false;
    }
    if (!folder.isEmpty() && mkfs == QLatin1String("mkntfs")) {
        // ntfscp copies one file per run, so only the folder's own files go in; subfolders are
        // left out, unlike with mcopy -s above.
        for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            // Taken before ntfscp reads the file and moves its access time to now.
            const QFileInfo source(QDir(folder).filePath(entry));
            const QDateTime modified = source.lastModified(), accessed = source.lastRead();
            if (!dialogFixtureRun(QStringLiteral("ntfscp"), {QStringLiteral("-f"), part, source.filePath(), QLatin1Char('/') + entry})
                || !keepNtfsTimes(part, entry, modified, accessed))
                return false;
        }
    }
    QFile in(part);
    QFile out(m_image);
    // ReadWrite keeps the rest of the image, where WriteOnly alone would truncate it and lose the
    // partition table. Start sector 2048 becomes byte offset 1048576.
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

bool DialogFixtureImage::writeSidecar(const QStringList &lines)
{
    QFile file(m_image + QStringLiteral(".velnar"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &line : lines)
        file.write(line.toLatin1() + '\n');
    return true;
}

bool DialogFixtureImage::load()
{
    qputenv("VELNAR_DISKS", m_image.toLocal8Bit());
    // From here on unload() has something to give back, even when a step below fails.
    m_loaded = true;
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    // Each step runs only if the one before returned 0, and G_PVL is set only after all four, so a
    // failed load never publishes a half-ready binding.
    if (binding.LoadDll(library) != 0 || binding.Init() != 0 || binding.getDisk_PartInfo() != 0
        || binding.OpGetDiskPhyscialInfo() != 0)
        return false;
    G_PVL = &binding;
    CCommFunction::instance()->setMsgBoxResult(0);
    return true;
}

int DialogFixtureImage::commit()
{
    const int rc = binding.OpCommit();
    // Runs after a failed commit too; the caller gets the commit's code, not that of the re-read.
    binding.getDisk_PartInfo();
    return rc;
}

void DialogFixtureImage::unload()
{
    // Makes a second call do nothing, so a test may unload early and still let the destructor run.
    if (!m_loaded)
        return;
    // Cleared before the release, and only if it still points here, so a binding published by
    // someone else stays in place.
    if (G_PVL == &binding)
        G_PVL = nullptr;
    binding.Release();
    qunsetenv("VELNAR_DISKS");
    m_loaded = false;
}

int DialogFixtureImage::position(quint64 start) const
{
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i) {
        // Free space is skipped even when it starts at the wanted sector, so after a delete the
        // result is -1.
        if (records.at(i).StartingOffset == start && records.at(i).PartitionType != PSI_Unallocated)
            return i;
    }
    return -1;
}

DialogFixtureImage::Entry DialogFixtureImage::mbrEntry(int index) const
{
    // The MBR's four 16-byte entries begin at byte 446, so index 1 reads from byte 462.
    const QByteArray bytes = read(446 + 16 * index, 16);
    Entry e;
    // A short read gives an all-zero entry, which looks the same as an empty slot.
    if (bytes.size() != 16)
        return e;
    e.boot = quint8(bytes.at(0));
    e.type = quint8(bytes.at(4));
    e.start = qFromLittleEndian<quint32>(bytes.constData() + 8);
    e.length = qFromLittleEndian<quint32>(bytes.constData() + 12);
    return e;
}

QStringList DialogFixtureImage::sfdiskPartitions() const
{
    QByteArray dump;
    // The failure comes back as a line of its own, so a comparison with expected partitions fails
    // and shows why.
    if (!dialogFixtureRun(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), m_image}, QByteArray(), &dump))
        return {QStringLiteral("sfdisk failed")};
    QStringList out;
    for (const QString &line : QString::fromUtf8(dump).split(QLatin1Char('\n'))) {
        if (!line.startsWith(m_image))
            continue;
        // Runs of spaces shrink to one first, so that the replacement below only has to match a
        // single space after the equals sign.
        QString fields = line.mid(line.indexOf(QLatin1Char(':')) + 1).simplified();
        fields.replace(QStringLiteral("= "), QStringLiteral("="));
        fields.remove(QLatin1Char(','));
        out << fields;
    }
    return out;
}

QByteArray DialogFixtureImage::read(qint64 offset, qint64 length) const
{
    QFile file(m_image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return QByteArray();
    return file.read(length);
}

bool DialogFixtureImage::write(qint64 offset, const QByteArray &bytes)
{
    QFile file(m_image);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}
