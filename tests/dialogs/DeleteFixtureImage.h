#ifndef DELETEFIXTUREIMAGE_H
#define DELETEFIXTUREIMAGE_H

#include "DialogFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// One disk image partitioned by Debian's sfdisk, served by the engine library the program
// ships and published in G_PVL: dialogs queue through it, commit() writes the image.
//
//   DeleteFixtureImage disk;
//   QVERIFY(disk.make("start=2048, size=4096, type=6\n"));
//   ... run the dialog on disk.position(2048) ...
//   QCOMPARE(disk.commit(), 0);
//   QCOMPARE(disk.mbrEntry(0).type, 0);
class DeleteFixtureImage
{
public:
    struct Entry {
        quint8 boot = 0;
        quint8 type = 0;
        quint32 start = 0;
        quint32 length = 0;
    };

    ~DeleteFixtureImage() { unload(); }

    // A 32 MB sparse image with the given sfdisk lines under a dos label; then loaded.
    bool make(const QByteArray &partitions)
    {
        if (!m_dir.isValid())
            return false;
        m_image = m_dir.filePath(QStringLiteral("disk0.img"));
        return dialogFixtureMakeImage(m_image, 32ll << 20, "label: dos\n" + partitions);
    }

    bool load()
    {
        qputenv("VELNAR_DISKS", m_image.toLocal8Bit());
        const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
        if (binding.LoadDll(library) != 0 || binding.Init() != 0 || binding.getDisk_PartInfo() != 0)
            return false;
        binding.OpGetDiskPhyscialInfo();
        G_PVL = &binding;
        m_loaded = true;
        CCommFunction::instance()->setMsgBoxResult(0);
        return true;
    }

    // Commits the queue and re-reads the cache.
    int commit()
    {
        const int rc = binding.OpCommit();
        binding.getDisk_PartInfo();
        return rc;
    }

    // Releases the engine, so the image holds everything it wrote.
    void unload()
    {
        if (!m_loaded)
            return;
        if (G_PVL == &binding)
            G_PVL = nullptr;
        binding.Release();
        qunsetenv("VELNAR_DISKS");
        m_loaded = false;
    }

    // The cache position on disk 0 of the record that starts at sector start, -1 when none.
    int position(quint64 start) const
    {
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        for (int i = 0; i < records.size(); ++i) {
            if (records.at(i).StartingOffset == start && records.at(i).PartitionType != PSI_Unallocated)
                return i;
        }
        return -1;
    }

    Entry mbrEntry(int index) const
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

    // The partition lines of "sfdisk --dump", with the image's path cut off
    // (": start=        2048, size=        4096, type=6, bootable" becomes "start=2048 size=4096 type=6 bootable").
    QStringList sfdiskPartitions() const
    {
        QByteArray dump;
        if (!dialogFixtureRun(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), m_image}, QByteArray(), &dump))
            return {QStringLiteral("sfdisk failed")};
        QStringList out;
        for (const QString &line : QString::fromUtf8(dump).split(QLatin1Char('\n'))) {
            if (!line.startsWith(m_image))
                continue;
            QString fields = line.mid(line.indexOf(QLatin1Char(':')) + 1).simplified();
            fields.replace(QStringLiteral("= "), QStringLiteral("="));
            fields.remove(QLatin1Char(','));
            out << fields;
        }
        return out;
    }

    QByteArray read(qint64 offset, qint64 length) const
    {
        QFile file(m_image);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
            return QByteArray();
        return file.read(length);
    }

    bool write(qint64 offset, const QByteArray &bytes)
    {
        QFile file(m_image);
        return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
    }

    QString image() const { return m_image; }

    CGetDiskInfo binding;

private:
    QTemporaryDir m_dir;
    QString m_image;
    bool m_loaded = false;
};

#endif // DELETEFIXTUREIMAGE_H
