/*
 * Test code lays out a partition table on a scratch image file, lets the engine work on it, then
 * checks the result with outside tools. The calls go in order: make() builds the image, load()
 * opens it and sets the global engine pointer, and unload() gives it back before table(), read(),
 * extract() or probe() look at what was written. They all share the image path that make() sets,
 * and every outside program goes through run().
 */
#ifndef WIZARDIMAGEFIXTURE_H
#define WIZARDIMAGEFIXTURE_H

#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// One sparse disk image partitioned by Debian's sfdisk, opened by the engine library the program
// ships and published in G_PVL while the fixture lives.
struct WizardImageFixture {
    // Start and size are in sectors, as read() and extract() take them; type is kept as the text
    // sfdisk prints.
    struct Part {
        quint64 start;
        quint64 size;
        QString type;
    };

    // Declared first so it is destroyed last: the folder and the image in it outlive the binding.
    QTemporaryDir dir;
    QString image;
    std::unique_ptr<CGetDiskInfo> binding;

    static QString tool(const QString &name)
    {
        QString program = QStandardPaths::findExecutable(name);
        // The sbin folders are often not on an ordinary user's PATH, so they get a second search;
        // an empty result means not found.
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return program;
    }

    // Runs a tool; the exit code, or -1 when it could not run.
    static int run(const QString &name, const QStringList &arguments, const QByteArray &input = QByteArray(),
                   QByteArray *output = nullptr)
    {
        const QString program = tool(name);
        if (program.isEmpty())
            return -1;
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForStarted(10000))
            return -1;
        process.write(input);
        // Closing the channel gives the tool its end of input; sfdisk reads its script up to there
        // and would otherwise wait until the timeout.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        // Filled for any normal exit, even with a non-zero code; left untouched when run() returns
        // -1.
        if (output)
            *output = process.readAllStandardOutput();
        return process.exitCode();
    }

    // Makes the image with the sfdisk script; false when any step fails.
    bool make(qint64 bytes, const QByteArray &script)
    {
        if (!dir.isValid())
            return false;
        image = dir.filePath(QStringLiteral("disk0.img"));
        QFile file(image);
        // Growing the empty file by resize() sets its length without writing data.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            return false;
        file.close();
        return run(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), image},
                   "label: dos\n" + script) == 0;
    }

    bool load()
    {
        qputenv("VELNAR_DISKS", image.toLocal8Bit());
        binding.reset(new CGetDiskInfo);
        const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
        // The calls run in this order and stop at the first non-zero result. G_PVL is then not
        // set, but the binding stays, so unload() still cleans up.
        if (binding->LoadDll(library) != 0 || binding->Init() != 0 || binding->getDisk_PartInfo() != 0
            || binding->OpGetDiskPhyscialInfo() != 0)
            return false;
        G_PVL = binding.get();
        return true;
    }

    ~WizardImageFixture() { unload(); }

    // Lets go of the image, so that the tools read what the engine wrote.
    void unload()
    {
        if (!binding)
            return;
        // Cleared before the binding is destroyed, and only if it still points to this one, so
        // another fixture's pointer survives.
        if (G_PVL == binding.get())
            G_PVL = nullptr;
        binding->Release();
        binding.reset();
        qunsetenv("VELNAR_DISKS");
    }

    // The partition table as sfdisk reads it.
    QList<Part> table() const
    {
        QByteArray json;
        QList<Part> parts;
        if (run(QStringLiteral("sfdisk"), {QStringLiteral("-J"), image}, QByteArray(), &json) != 0)
            return parts;
        // Output that is not valid JSON falls through to an empty array, so the caller gets an
        // empty list.
        const QJsonArray list =
            QJsonDocument::fromJson(json).object().value("partitiontable").toObject().value("partitions").toArray();
        for (const QJsonValue &v : list) {
            const QJsonObject o = v.toObject();
            parts << Part{quint64(o.value("start").toDouble()), quint64(o.value("size").toDouble()),
                          o.value("type").toString()};
        }
        return parts;
    }

    QByteArray read(quint64 startSector, quint64 sectors) const
    {
        QFile file(image);
        // Sectors are 512 bytes: sector 2048 is byte 1048576.
        if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(startSector * 512)))
            return QByteArray();
        return file.read(qint64(sectors * 512));
    }

    bool write(quint64 startSector, const QByteArray &bytes) const
    {
        QFile file(image);
        // ReadWrite keeps the rest of the image, where WriteOnly would truncate it.
        return file.open(QIODevice::ReadWrite) && file.seek(qint64(startSector * 512))
            && file.write(bytes) == bytes.size();
    }

    // Copies one partition's bytes into a file of their own for blkid and the checkers.
    QString extract(quint64 startSector, quint64 sectors) const
    {
        const QString path = dir.filePath(QStringLiteral("part-%1.img").arg(startSector));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write(read(startSector, sectors));
        return path;
    }

    // blkid's KEY=value lines for a file, as a map.
    static QMap<QString, QString> probe(const QString &path)
    {
        QByteArray text;
        QMap<QString, QString> values;
        run(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-o"), QStringLiteral("export"), path},
            QByteArray(), &text);
        for (const QByteArray &line : text.split('\n')) {
            const int eq = line.indexOf('=');
            // Splits at the first '=', so "TYPE=ntfs" gives TYPE and ntfs, and a value may hold
            // further '=' signs; blank lines are skipped.
            if (eq > 0)
                values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return values;
    }
};

#endif // WIZARDIMAGEFIXTURE_H
