#include "CheckFixture.h"

#include <QDir>
#include <QFile>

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
    QByteArray table = "label: dos\n";
    for (const QString &line : lines)
        table += line.toLatin1() + '\n';
    return dialogFixtureMakeImage(m_image, 64ll << 20, table);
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
    if (!dialogFixtureRun(mkfs, arguments))
        return false;
    if (!folder.isEmpty() && mkfs == QLatin1String("mkfs.fat")) {
        QStringList sources;
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            sources << QDir(folder).filePath(entry);
        if (!dialogFixtureRun(QStringLiteral("mcopy"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), part}
                                                       + sources + QStringList{QStringLiteral("::/")}))
            return false;
    }
    if (!folder.isEmpty() && mkfs == QLatin1String("mkntfs")) {
        for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!dialogFixtureRun(QStringLiteral("ntfscp"), {QStringLiteral("-f"), part, QDir(folder).filePath(entry), QLatin1Char('/') + entry}))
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
