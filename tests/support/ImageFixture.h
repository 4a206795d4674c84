#ifndef IMAGEFIXTURE_H
#define IMAGEFIXTURE_H

#include "CGetDiskInfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Disk images partitioned by Debian's sfdisk in a folder of their own, served by the engine
// library the program ships and published in G_PVL: windows queue through it, commit() writes
// the images, and Debian's tools (blkid, fsck.fat, ntfsfix, mtools) judge what landed, so the
// result is checked by code we did not write. Positions are 512-byte sectors unless a name
// says bytes.
//
//   ImageFixture disk;
//   QVERIFY(disk.make("start=2048, size=4096, type=6\n"));
//   QVERIFY(disk.load());
//   ... run the window on disk.position(2048) ...
//   QCOMPARE(disk.commit(), 0);
//   QCOMPARE(disk.mbrEntry(0).type, 0);
class ImageFixture
{
public:
    struct Entry {
        quint8 boot = 0;
        quint8 type = 0;
        quint32 start = 0;
        quint32 length = 0;
    };
    // A partition as "sfdisk -J" reads it.
    struct Part {
        quint64 start;
        quint64 size;
        QString type;
    };

    ImageFixture() = default;
    ~ImageFixture() { unload(); }

    bool isValid() const { return m_dir.isValid(); }
    // disk<n>.img in the fixture's folder.
    QString path(int disk = 0) const;
    QString folder() const { return m_dir.path(); }

    // A sparse image of bytes with the given sfdisk lines under a dos label. Disks are made
    // in order; load() opens every disk made.
    bool make(const QByteArray &partitions, qint64 bytes = 32ll << 20, int disk = 0);
    // Makes a file system in the partition at start (length sectors) with the tool
    // ("mkfs.fat", "mkfs.ext2", "mkntfs") and the files of folder in it, with their modification
    // and access times, then copies it in place.
    bool makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder = QString());
    bool makeFat16(quint64 start, quint64 sectors, const QString &label, int disk = 0) const;
    bool makeFat32(quint64 start, quint64 sectors, const QString &label, int disk = 0) const;
    // mkntfs on the partition's bytes, with a file of random bytes put in by ntfscp; the
    // file's sha256 (empty on failure).
    QByteArray makeNtfsWithFile(quint64 start, quint64 sectors, const QString &label, const QString &name,
                                int bytes, int disk = 0) const;
    // Lines for the sidecar beside the image ("letter 2048 E", "inuse 2048").
    bool writeSidecar(const QStringList &lines, int disk = 0);

    // Loads the engine library over the images and publishes it in G_PVL, as the program does
    // at start-up; the message-box result starts at 0.
    bool load();
    // Commits the queue and re-reads the cache.
    int commit();
    // Releases the engine, so the images hold everything it wrote.
    void unload();

    // The cache position on disk 0 of the record that starts at sector start, -1 when none.
    int position(quint64 start) const;
    Entry mbrEntry(int index) const;
    // The partition lines of "sfdisk --dump", with the image's path cut off
    // (": start=        2048, size=        4096, type=6, bootable" becomes "start=2048 size=4096 type=6 bootable").
    QStringList sfdiskPartitions(int disk = 0) const;
    // "sfdisk -d" as it prints it.
    QString sfdiskDump(int disk = 0) const;
    QList<Part> table(int disk = 0) const;

    QByteArray read(qint64 offset, qint64 length, int disk = 0) const;
    bool write(qint64 offset, const QByteArray &bytes, int disk = 0);
    QByteArray readSectors(quint64 start, quint64 sectors, int disk = 0) const;
    bool writeSectors(quint64 start, const QByteArray &bytes, int disk = 0);
    // Copies one partition's bytes into a file of their own for blkid and the checkers.
    QString extract(quint64 start, quint64 sectors, int disk = 0) const;

    // Copies a file of random bytes into the FAT at start; its sha256 (empty on failure).
    QByteArray putRandomFile(quint64 start, const QString &name, int bytes, int disk = 0) const;
    QByteArray fileSum(quint64 start, const QString &name, int disk = 0) const;
    QString blkidValue(quint64 start, const QString &tag, int disk = 0) const;
    // fsck.fat -n on the partition's bytes: true when the checker finds nothing.
    bool fatIsClean(quint64 start, quint64 sectors, int disk = 0) const;
    // ntfscat's bytes of a file in the NTFS at start, as a sha256 (empty on failure).
    QByteArray ntfsFileSum(quint64 start, quint64 sectors, const QString &name, int disk = 0) const;
    // ntfsfix -n on the partition's bytes: true when it finds nothing to mend.
    bool ntfsIsClean(quint64 start, quint64 sectors, int disk = 0) const;

    // Runs one of Debian's tools (searched in sbin as well) with input on its standard input;
    // false when it is missing or fails. output gets its standard output.
    static bool run(const QString &name, const QStringList &arguments, const QByteArray &input = QByteArray(),
                    QByteArray *output = nullptr);
    static bool run(const QString &name, const QStringList &arguments, const QByteArray &input, QString *output);
    // Runs a shell command line; its output, or a null array when it fails.
    static QByteArray shell(const QString &command);
    // A sparse image of bytes at path, partitioned by sfdisk from script ("label: dos" first).
    static bool makeImage(const QString &path, qint64 bytes, const QByteArray &script);
    // blkid's KEY=value lines for a file, as a map.
    static QMap<QString, QString> probe(const QString &path);

    CGetDiskInfo binding;

private:
    // mtools' "image@@offset" of the partition at start.
    QString at(quint64 start, int disk) const;
    // The shell words that copy a partition's bytes into a file of their own.
    QString extractCommand(quint64 start, quint64 sectors, const QString &file, int disk) const;

    QTemporaryDir m_dir;
    int m_diskCount = 0;
    bool m_loaded = false;
};

#endif // IMAGEFIXTURE_H
