#ifndef DIALOGFIXTUREIMAGE_H
#define DIALOGFIXTUREIMAGE_H

#include "CGetDiskInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One disk image partitioned by Debian's sfdisk, served by the engine library the program
// ships and published in G_PVL: dialogs queue through it, commit() writes the image.
//
//   DialogFixtureImage disk;
//   QVERIFY(disk.make("start=2048, size=4096, type=6\n"));
//   ... run the dialog on disk.position(2048) ...
//   QCOMPARE(disk.commit(), 0);
//   QCOMPARE(disk.mbrEntry(0).type, 0);
class DialogFixtureImage
{
public:
    struct Entry {
        quint8 boot = 0;
        quint8 type = 0;
        quint32 start = 0;
        quint32 length = 0;
    };

    DialogFixtureImage();
    ~DialogFixtureImage() { unload(); }

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_image; }
    QString folder() const { return m_dir.path(); }

    // A sparse image of bytes with the given sfdisk lines under a dos label.
    bool make(const QByteArray &partitions, qint64 bytes = 32ll << 20);
    // Makes a file system in the partition at start (sectors, length sectors) with the tool
    // ("mkfs.fat", "mkfs.ext2", "mkntfs") and the files of folder in it, with their modification
    // and access times, then copies it in place.
    bool makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder = QString());
    // Lines for the sidecar beside the image ("letter 2048 E", "inuse 2048").
    bool writeSidecar(const QStringList &lines);

    // Loads the engine library over this image and publishes it in G_PVL, as the program does
    // at start-up; the message-box result starts at 0.
    bool load();
    // Commits the queue and re-reads the cache.
    int commit();
    // Releases the engine, so the image holds everything it wrote.
    void unload();

    // The cache position on disk 0 of the record that starts at sector start, -1 when none.
    int position(quint64 start) const;
    Entry mbrEntry(int index) const;
    // The partition lines of "sfdisk --dump", with the image's path cut off
    // (": start=        2048, size=        4096, type=6, bootable" becomes "start=2048 size=4096 type=6 bootable").
    QStringList sfdiskPartitions() const;

    QByteArray read(qint64 offset, qint64 length) const;
    bool write(qint64 offset, const QByteArray &bytes);

    CGetDiskInfo binding;

private:
    QTemporaryDir m_dir;
    QString m_image;
    bool m_loaded = false;
};

#endif // DIALOGFIXTUREIMAGE_H
