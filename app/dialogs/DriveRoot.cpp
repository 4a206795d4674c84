#include "DriveRoot.h"

#include "CGetDiskInfo.h"
#include "Globals.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace {

enum class Kind { None, Fat, Ext, Ntfs };

Kind kindOf(quint32 partitionType)
{
    switch (partitionType) {
    case 0x01: case 0x04: case 0x06: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x1B: case 0x1C: case 0x1E:
        return Kind::Fat;
    case 0x83:
        return Kind::Ext;
    case 0x07: case 0x17:
        return Kind::Ntfs;
    default:
        return Kind::None;
    }
}

struct ToolResult {
    bool started = false;
    int exitCode = -1;
    QByteArray output;  // stdout
    QByteArray errors;  // stderr
};

ToolResult runTool(const QString &name, const QStringList &arguments, const QString &outputFile = QString())
{
    ToolResult result;
    QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (program.isEmpty())
        return result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // mtools refuses images whose geometry looks odd to it unless told not to check.
    env.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    result.started = true;
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (outputFile.isEmpty())
        result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// The first line a tool wrote that says something, for the message.
QString firstWords(const QByteArray &text)
{
    for (const QByteArray &line : text.split('\n')) {
        const QString words = QString::fromLocal8Bit(line).trimmed();
        if (!words.isEmpty() && !words.startsWith(QLatin1String("debugfs ")))
            return words;
    }
    return QString();
}

QString toolFailure(const QString &tool, const ToolResult &r)
{
    if (!r.started)
        return QObject::tr("%1 is not installed or could not be started.").arg(tool);
    const QString words = firstWords(r.errors + '\n' + r.output);
    return words.isEmpty() ? QObject::tr("%1 failed.").arg(tool) : words;
}

// Copies the partition's bytes into a file of its own, keeping the image's holes as holes:
// the NTFS tools take no offset, and a demo partition is mostly empty.
bool copyPartition(const QString &imagePath, quint64 offset, quint64 length, const QString &target, QString *error)
{
    const int in = ::open(QFile::encodeName(imagePath).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = QObject::tr("The disk image cannot be opened.");
        return false;
    }
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = out >= 0 && ::ftruncate(out, off_t(length)) == 0;
    std::vector<char> buffer(1 << 20);
    off_t position = off_t(offset);
    const off_t end = off_t(offset + length);
    while (ok && position < end) {
        off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0 || data >= end)
            break;  // only holes are left
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        for (off_t at = data; ok && at < hole;) {
            const size_t want = size_t(std::min<off_t>(off_t(buffer.size()), hole - at));
            const ssize_t got = ::pread(in, buffer.data(), want, at);
            ok = got > 0 && ::pwrite(out, buffer.data(), size_t(got), at - off_t(offset)) == got;
            at += got > 0 ? got : 0;
        }
        position = hole;
    }
    if (out >= 0)
        ::close(out);
    ::close(in);
    if (!ok)
        *error = QObject::tr("The partition could not be read from the disk image.");
    return ok;
}

bool extractNtfs(const QString &imagePath, quint64 offset, quint64 length, const QString &folder, QString *error)
{
    QTemporaryDir work;
    const QString partition = work.filePath(QStringLiteral("partition"));
    if (!work.isValid() || !copyPartition(imagePath, offset, length, partition, error))
        return false;
    const ToolResult listing = runTool(QStringLiteral("ntfsls"),
                                       {QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("-R"), partition});
    if (listing.exitCode != 0) {
        *error = toolFailure(QStringLiteral("ntfsls"), listing);
        return false;
    }
    // ntfsls -R prints "/folder/:" before each folder's entries, folders with a trailing "/".
    const QString root = QDir::cleanPath(folder);
    QString current;
    bool header = true;
    for (const QByteArray &raw : listing.output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty()) {
            header = true;
            continue;
        }
        if (header && line.startsWith(QLatin1Char('/')) && line.endsWith(QLatin1Char(':'))) {
            current = line.left(line.size() - 1);
            header = false;
            continue;
        }
        header = false;
        QString name = line;
        const bool isFolder = name.endsWith(QLatin1Char('/'));
        if (isFolder)
            name.chop(1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString inside = (current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/')) + name;
        const QString local = QDir::cleanPath(root + inside);
        // A name must not lead out of the private folder.
        if (!local.startsWith(root + QLatin1Char('/')))
            continue;
        if (isFolder) {
            QDir().mkpath(local);
            continue;
        }
        QDir().mkpath(QFileInfo(local).path());
        const ToolResult cat = runTool(QStringLiteral("ntfscat"), {partition, inside}, local);
        if (cat.exitCode != 0) {
            *error = toolFailure(QStringLiteral("ntfscat"), cat);
            return false;
        }
    }
    return true;
}

// Folders keep the modes they had on the partition; a read-only one would keep the copy from
// being listed or removed again.
void openFolders(const QString &folder)
{
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
    const QStringList children = QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System
                                                        | QDir::NoSymLinks);
    for (const QString &child : children)
        openFolders(QDir(folder).filePath(child));
}

} // namespace

DriveRoot::DriveRoot(const QString &driveLetter, QObject *parent) : QObject(parent)
{
    const QString text = driveLetter.trimmed();
    if (!text.isEmpty() && text.at(0).isLetter() && text.at(0).unicode() < 128
        && (text.size() == 1 || text.at(1) == QLatin1Char(':')))
        m_letter = text.at(0).toUpper() + QStringLiteral(":");
    if (m_dir.isValid()) {
        m_root = m_dir.filePath(m_letter.isEmpty() ? QStringLiteral("drive") : m_letter.left(1));
        QDir().mkpath(m_root);
    }
    resolve();
    if (!m_valid && !m_root.isEmpty()) {
        // Whatever a failed copy left is no view of the drive.
        QDir(m_root).removeRecursively();
        QDir().mkpath(m_root);
    }
}

DriveRoot::~DriveRoot() = default;

QString DriveRoot::displayPath(const QString &localPath) const
{
    if (m_root.isEmpty() || m_letter.isEmpty())
        return localPath;
    const QString clean = QDir::cleanPath(localPath);
    if (clean == m_root)
        return m_letter + QLatin1Char('/');
    if (clean.startsWith(m_root + QLatin1Char('/')))
        return m_letter + clean.mid(m_root.size());
    return localPath;
}

void DriveRoot::resolve()
{
    if (m_letter.isEmpty()) {
        m_error = tr("This partition has no drive letter, so its files cannot be shown.");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = tr("No temporary folder is available to show the files of drive %1.").arg(m_letter);
        return;
    }
    if (!G_PVL) {
        m_error = tr("The disks have not been read, so drive %1 cannot be shown.").arg(m_letter);
        return;
    }
    const QVector<QVector<PartitionInfo>> disks = G_PVL->getDiskPartList();
    for (int disk = 0; disk < disks.size(); ++disk) {
        for (const PartitionInfo &record : disks.at(disk)) {
            if (record.PartitionType == PSI_Unallocated || record.DriveLetter[4] != 0
                || QString::fromLatin1(record.DriveLetter).toUpper() != m_letter)
                continue;
            DiskPhysicalInfo physical{};
            G_PVL->getDiskPhysicalInfo(&physical, disk);
            physical.Identifier[sizeof physical.Identifier - 1] = 0;
            const QString identifier = QString::fromLocal8Bit(physical.Identifier);
            if (!identifier.startsWith(QLatin1String("img:"))) {
                m_error = tr("Drive %1 is not on a disk image, so its files cannot be shown.").arg(m_letter);
                return;
            }
            QString reason;
            m_valid = extract(identifier.mid(4), record.StartingOffset, record.PartitionLength, record.PartitionType,
                              m_root, &reason);
            if (!m_valid)
                m_error = tr("The files of drive %1 cannot be shown. %2").arg(m_letter, reason);
            return;
        }
    }
    m_error = tr("No partition has the drive letter %1.").arg(m_letter);
}

bool DriveRoot::extract(const QString &imagePath, quint64 startSector, quint64 lengthSectors, quint32 partitionType,
                        const QString &folder, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    const quint64 offset = startSector * 512;
    const quint64 length = lengthSectors * 512;
    if (!QFileInfo(imagePath).isFile() || lengthSectors == 0 || quint64(QFileInfo(imagePath).size()) < offset + length) {
        reason = QObject::tr("The partition lies outside its disk image.");
        return false;
    }
    bool ok = false;
    struct Opened {
        QString folder;
        ~Opened() { openFolders(folder); }
    } opened{folder};
    switch (kindOf(partitionType)) {
    case Kind::Fat: {
        const ToolResult r = runTool(QStringLiteral("mcopy"),
                                     {QStringLiteral("-s"), QStringLiteral("-p"), QStringLiteral("-m"), QStringLiteral("-n"),
                                      QStringLiteral("-i"), imagePath + QStringLiteral("@@") + QString::number(offset),
                                      QStringLiteral("::"), folder});
        ok = r.exitCode == 0;
        if (!ok)
            reason = toolFailure(QStringLiteral("mcopy"), r);
        break;
    }
    case Kind::Ext: {
        // debugfs opens read-only unless told otherwise, and answers 0 even when rdump fails.
        const ToolResult r = runTool(QStringLiteral("debugfs"),
                                     {QStringLiteral("-R"), QStringLiteral("rdump / \"%1\"").arg(folder),
                                      imagePath + QStringLiteral("?offset=") + QString::number(offset)});
        ok = r.exitCode == 0 && !r.errors.contains("rdump:") && !r.errors.contains("while trying to open");
        if (!ok)
            reason = toolFailure(QStringLiteral("debugfs"), r);
        break;
    }
    case Kind::Ntfs:
        ok = extractNtfs(imagePath, offset, length, folder, &reason);
        break;
    case Kind::None:
        reason = QObject::tr("Its file system cannot be read here.");
        return false;
    }
    if (!ok)
        return false;
    // A link of the partition would lead the view into this computer's own folders.
    QDirIterator links(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    QStringList found;
    while (links.hasNext()) {
        const QString entry = links.next();
        if (QFileInfo(entry).isSymLink())
            found << entry;
    }
    for (const QString &link : found)
        QFile::remove(link);
    // A view, not a way in: the copies cannot be changed.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile::setPermissions(file, QFile::permissions(file) & ~(QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                                 | QFileDevice::WriteOther | QFileDevice::WriteUser));
    }
    return true;
}
