#include "CheckFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

int CheckHeldEngine::OpCheckPartition(int disk, int part, int mode)
{
    if (queueDuringCheck)
        queueOperation(FakeEngine::Pending{});
    {
        std::unique_lock<std::mutex> lock(m_holdMutex);
        m_released.wait(lock, [this] { return !m_held; });
    }
    return FakeEngine::OpCheckPartition(disk, part, mode);
}

void CheckHeldEngine::hold()
{
    std::lock_guard<std::mutex> lock(m_holdMutex);
    m_held = true;
}

void CheckHeldEngine::release()
{
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_held = false;
    }
    m_released.notify_all();
}

CheckEngineFixture::CheckEngineFixture()
{
    engine.installInto(*binding);
}

CheckEngineFixture::~CheckEngineFixture()
{
    engine.release();
    if (G_PVL == binding.get())
        G_PVL = nullptr;
}

bool CheckEngineFixture::load()
{
    if (binding->Init() != 0 || binding->getDisk_PartInfo() != 0 || binding->OpGetDiskPhyscialInfo() != 0)
        return false;
    G_PVL = binding.get();
    return true;
}

QStringList CheckEngineFixture::calls(const QString &operation) const
{
    QStringList found;
    for (const std::string &call : engine.callLog()) {
        const QString text = QString::fromStdString(call);
        if (text == operation || text.startsWith(operation + QLatin1Char(' ')))
            found << text;
    }
    return found;
}

void CheckEngineFixture::pend(int n)
{
    while (int(engine.pendingCount()) < n)
        engine.queueOperation(FakeEngine::Pending{});
}

bool checkRunTool(const QString &name, const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return false;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    const bool ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = process.readAll();
    return ok;
}

CheckImage::CheckImage() : m_image(m_dir.filePath(QStringLiteral("disk0.img")))
{
}

CheckImage::~CheckImage()
{
    if (m_binding) {
        if (G_PVL == m_binding.get())
            G_PVL = nullptr;
        m_binding->Release();
    }
    qunsetenv("VELNAR_DISKS");
}

bool CheckImage::partition(const QStringList &lines)
{
    QFile file(m_image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(64ll << 20))
        return false;
    file.close();
    QByteArray table = "label: dos\n";
    for (const QString &line : lines)
        table += line.toLatin1() + '\n';
    return checkRunTool(QStringLiteral("sfdisk"),
                        {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"), m_image}, table);
}

bool CheckImage::makeFileSystem(quint64 start, quint64 length, const QString &mkfs, const QString &folder)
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
    if (!checkRunTool(mkfs, arguments))
        return false;
    if (!folder.isEmpty() && mkfs == QLatin1String("mkfs.fat")) {
        QStringList sources;
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            sources << QDir(folder).filePath(entry);
        if (!checkRunTool(QStringLiteral("mcopy"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), part}
                                                       + sources + QStringList{QStringLiteral("::/")}))
            return false;
    }
    if (!folder.isEmpty() && mkfs == QLatin1String("mkntfs")) {
        for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!checkRunTool(QStringLiteral("ntfscp"), {QStringLiteral("-f"), part, QDir(folder).filePath(entry), QLatin1Char('/') + entry}))
                return false;
    }
    QFile in(part);
    QFile out(m_image);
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

bool CheckImage::poke(qint64 offset, const QByteArray &bytes)
{
    QFile out(m_image);
    return out.open(QIODevice::ReadWrite) && out.seek(offset) && out.write(bytes) == bytes.size();
}

bool CheckImage::writeSidecar(const QStringList &lines)
{
    QFile file(m_image + QStringLiteral(".velnar"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString &line : lines)
        file.write(line.toLatin1() + '\n');
    return true;
}

bool CheckImage::load()
{
    const QString library = qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so");
    qputenv("VELNAR_DISKS", m_image.toLocal8Bit());
    m_binding.reset(new CGetDiskInfo);
    if (m_binding->LoadDll(library) != 0 || m_binding->Init() != 0 || m_binding->getDisk_PartInfo() != 0
        || m_binding->OpGetDiskPhyscialInfo() != 0)
        return false;
    G_PVL = m_binding.get();
    return true;
}
