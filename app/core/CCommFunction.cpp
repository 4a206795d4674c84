/*
 * Turns the engine's records, type numbers and result codes into the translated texts the windows
 * show, and loads the start-up settings. The singleton keeps the settings, the free drive letters
 * and the partition classes on offer; its list methods rebuild their list from the engine on each
 * call. The free functions are look-ups without state, except that OpenLinkUrl reads the global
 * addresses ReadIniFile stores. GetPendingOpDescriptions joins a heading, a disk line and
 * partition details into one text per queued operation.
 */
#include "CCommFunction.h"

#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

#include <cstdlib>
#include <cstring>

namespace {

// These apply only when the settings file lacks the key; a key that is present but empty gives an
// empty address.
const char *const kDefaultBootDiskUrl = "https://www.corvane.example/tessary-free/bootdisk.iso";
const char *const kDefaultHelpUrl = "https://www.corvane.example/tessary-free/help/";
const char *const kDefaultSupportUrl = "https://support.corvane.example/";

// "E:" for a record with a drive letter, the translated "(None)" without.
QString plainLetter(const PartitionInfo &record)
{
    // Only the first character of the field is looked at, and zero means that no letter is
    // assigned.
    if (record.DriveLetter[0] == 0)
        return QObject::tr("(None)");
    return QChar::fromLatin1(record.DriveLetter[0]) + QLatin1String(":");
}

// Wraps the look-up that fills a reference, so that detailLines can use the name inside an
// expression.
QString hiddenFsName(const PartitionInfo &record)
{
    QString name;
    GetHiddenFileSystemName(int(record.PartitionType), name);
    return name;
}

// Compares the whole value, so a type with several bits set gets the default text. Each heading
// ends its own line, because the disk line is appended directly after it.
QString headLine(int type)
{
    switch (type) {
    case AF_Move: return QObject::tr("Moving Partition\n");
    case AF_Resize: return QObject::tr("Resizing Partition\n");
    case AF_Delete: return QObject::tr("Deleting Partition\n");
    case AF_Create: return QObject::tr("Creating Partition\n");
    case AF_SetActive: return QObject::tr("Setting Partition Active\n");
    case AF_Hide: return QObject::tr("Hiding Partition\n");
    case AF_Unhide: return QObject::tr("Unhiding Partition\n");
    case AF_Format: return QObject::tr("Formating Partition\n");
    case AF_Split: return QObject::tr("Spliting Partition\n");
    case AF_Merge: return QObject::tr("Merging Partition\n");
    case AF_CopyPartition: return QObject::tr("Copying Partition\n");
    case AF_SetLabel: return QObject::tr("Changing Partition Label\n");
    case AF_ChangeDriveLetter: return QObject::tr("Changing Partition DriveLetter\n");
    case AF_Convert: return QObject::tr("Converting Partition\n");
    case AF_DeleteAllPartitions: return QObject::tr("Deleting Disk\n");
    case AF_CopyDisk: return QObject::tr("Copying Disk\n");
    default: return QObject::tr("No Operation\n");
    }
}

// Lines about the partition of one queued operation: drive letter, file system, label.
QString detailLines(int type, const PartitionInfo &before, const PartitionInfo &after, const PartitionInfo &source)
{
    // A line with an old and a new value is built from a template ending in "to " plus the tail,
    // for example "Volume Label: Data to Backup". Each template takes its one value before the
    // pieces are joined, so a label that itself contains "%1" is not replaced by the next value.
    const QString letterOne = QObject::tr("Drive Letter: %1\n");
    const QString letterTwo = QObject::tr("Drive Letter: %1 to ");
    const QString fsOne = QObject::tr("File System: %1\n");
    const QString fsTwo = QObject::tr("File System: %1 to ");
    const QString labelOne = QObject::tr("Volume Label: %1\n");
    const QString labelTwo = QObject::tr("Volume Label: %1 to ");
    const QString tail = QStringLiteral("%1\n");

    switch (type) {
    // These are described by the partition as it stands before the operation.
    case AF_Delete:
    case AF_SetActive:
    case AF_Hide:
    case AF_Unhide:
        return letterOne.arg(plainLetter(before)) + fsOne.arg(hiddenFsName(before))
            + labelOne.arg(GetVolumeLabelText(before));
    // The target of a conversion is written as NTFS outright, not read from the result record.
    case AF_Convert:
        return letterOne.arg(plainLetter(before)) + fsTwo.arg(hiddenFsName(before)) + tail.arg(QObject::tr("NTFS"))
            + labelOne.arg(GetVolumeLabelText(before));
    // Formatting can change both file system and label, so each shows old and new, while the
    // letter comes from the result.
    case AF_Format:
        return letterOne.arg(plainLetter(after)) + fsTwo.arg(hiddenFsName(before)) + tail.arg(hiddenFsName(after))
            + labelTwo.arg(GetVolumeLabelText(before)) + tail.arg(GetVolumeLabelText(after));
    case AF_SetLabel:
        return letterOne.arg(plainLetter(after)) + fsOne.arg(hiddenFsName(after))
            + labelTwo.arg(GetVolumeLabelText(before)) + tail.arg(GetVolumeLabelText(after));
    case AF_ChangeDriveLetter:
        return letterTwo.arg(plainLetter(before)) + tail.arg(plainLetter(after)) + fsOne.arg(hiddenFsName(after))
            + labelOne.arg(GetVolumeLabelText(after));
    // The left-hand values come from the copy source, as the partition before the operation is the
    // target's old state.
    case AF_CopyPartition:
        return letterTwo.arg(plainLetter(source)) + tail.arg(plainLetter(after)) + fsOne.arg(hiddenFsName(after))
            + labelTwo.arg(GetVolumeLabelText(source)) + tail.arg(GetVolumeLabelText(after));
    // Whole-disk operations have no single partition to describe, so only the heading and the disk
    // line remain.
    case AF_DeleteAllPartitions:
    case AF_CopyDisk:
        return QString();
    // Move, resize, create, split and merge end here, as do unknown types, and show the resulting
    // partition.
    default:
        return letterOne.arg(plainLetter(after)) + fsOne.arg(hiddenFsName(after))
            + labelOne.arg(GetVolumeLabelText(after));
    }
}

} // namespace

// Without an engine the list stays empty. The engine is read when the first call to instance
// creates the object, so creating it early means starting without disks.
CCommFunction::CCommFunction()
{
    if (G_PVL)
        m_diskPartList = G_PVL->getDiskPartList();
}

// The language guarantees that the local static is set up once, even with several threads. Nothing
// here deletes the object, so it stays usable during shutdown.
CCommFunction *CCommFunction::instance()
{
    static CCommFunction *const s_instance = new CCommFunction;
    return s_instance;
}

// Looks beside the executable rather than in the working directory, which depends on how the
// program was started.
void CCommFunction::ReadIniFile()
{
    ReadIniFile(QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini"));
}

// A file that does not exist is no error: each value then takes its default. Keys without a slash
// are read from the General section, the others from the section named before the slash.
void CCommFunction::ReadIniFile(const QString &iniPath)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    // The default is text because ini values are text; anything that is not a number converts to
    // 0.
    m_checkUpdate = settings.value(QStringLiteral("isCheckUpdate"), QStringLiteral("0")).toInt();
    G_LogInfo.info(QStringLiteral("ReadIniFile begin"));
    m_version = settings.value(QStringLiteral("version"), QStringLiteral("1.0.0")).toString();
    m_bootDiskUrl = settings.value(QStringLiteral("bootDisk/bootDiskUrl"), QLatin1String(kDefaultBootDiskUrl)).toString();
    G_HelpUrl = settings.value(QStringLiteral("mainWindow/mainWindowHelpUrl"), QLatin1String(kDefaultHelpUrl)).toString();
    G_SupportCenterUrl = settings.value(QStringLiteral("supportCenter/supportCenterUrl"), QLatin1String(kDefaultSupportUrl)).toString();
    // Customer service shares the support centre's default address but has a key of its own.
    G_CustomerServiceUrl = settings.value(QStringLiteral("customerService/customerServiceUrl"), QLatin1String(kDefaultSupportUrl)).toString();
    G_LogInfo.info(QStringLiteral("ReadIniFile end"));
}

// Bit 0 stands for A: and bit 25 for Z:, so a mask of 0x30 gives E: and F:. Without an engine the
// mask stays 0 and the list ends up empty.
void CCommFunction::updateAvailableDriveLetters()
{
    quint32 mask = 0;
    if (G_PVL)
        G_PVL->OpGetAvailableDriveLetters(&mask);
    m_freeDriveLetters.clear();
    // The macro marks the letters for the translation tool, which cannot see them in the later
    // call to tr with a variable. Its context has to stay QObject to match that call.
    static const char *const kLetters[26] = {
        QT_TRANSLATE_NOOP("QObject", "A:"), QT_TRANSLATE_NOOP("QObject", "B:"), QT_TRANSLATE_NOOP("QObject", "C:"),
        QT_TRANSLATE_NOOP("QObject", "D:"), QT_TRANSLATE_NOOP("QObject", "E:"), QT_TRANSLATE_NOOP("QObject", "F:"),
        QT_TRANSLATE_NOOP("QObject", "G:"), QT_TRANSLATE_NOOP("QObject", "H:"), QT_TRANSLATE_NOOP("QObject", "I:"),
        QT_TRANSLATE_NOOP("QObject", "J:"), QT_TRANSLATE_NOOP("QObject", "K:"), QT_TRANSLATE_NOOP("QObject", "L:"),
        QT_TRANSLATE_NOOP("QObject", "M:"), QT_TRANSLATE_NOOP("QObject", "N:"), QT_TRANSLATE_NOOP("QObject", "O:"),
        QT_TRANSLATE_NOOP("QObject", "P:"), QT_TRANSLATE_NOOP("QObject", "Q:"), QT_TRANSLATE_NOOP("QObject", "R:"),
        QT_TRANSLATE_NOOP("QObject", "S:"), QT_TRANSLATE_NOOP("QObject", "T:"), QT_TRANSLATE_NOOP("QObject", "U:"),
        QT_TRANSLATE_NOOP("QObject", "V:"), QT_TRANSLATE_NOOP("QObject", "W:"), QT_TRANSLATE_NOOP("QObject", "X:"),
        QT_TRANSLATE_NOOP("QObject", "Y:"), QT_TRANSLATE_NOOP("QObject", "Z:")};
    for (int i = 0; i < 26; ++i) {
        if (mask & (quint32(1) << i))
            m_freeDriveLetters.append(QObject::tr(kLetters[i]));
    }
}

// The two arguments are positions in the cached list, not the engine's numbers. The list is
// fetched anew first, so the bounds are checked against current data.
QVector<QString> CCommFunction::getSupportPartitionClassList(int disk, int record)
{
    m_partitionClassList.clear();
    if (!G_PVL)
        return m_partitionClassList;
    m_diskPartList = G_PVL->getDiskPartList();
    // A position the cache no longer has (it was reloaded meanwhile) offers nothing.
    if (disk < 0 || disk >= m_diskPartList.size() || record < 0 || record >= m_diskPartList.at(disk).size())
        return m_partitionClassList;
    // The engine is asked with the record's own disk and partition numbers, which need not equal
    // its position in the list.
    const PartitionInfo rec = m_diskPartList.at(disk).at(record);
    quint32 mask = 0;
    G_PVL->OpGetSupportPartitionClass(int(rec.disk_num), int(rec.part_num), &mask);
    // Logical comes before Primary in the returned list. An extended class is not offered, even if
    // the mask contains it.
    if (mask & PC_Logical)
        m_partitionClassList.append(QObject::tr("Logical"));
    if (mask & PC_Primary)
        m_partitionClassList.append(QObject::tr("Primary"));
    return m_partitionClassList;
}

// The addresses are those ReadIniFile stored, so the settings must be loaded first. Any other
// number opens nothing.
void OpenLinkUrl(int link)
{
    QString address;
    switch (link) {
    case 0: address = G_HelpUrl; break;
    case 3: address = G_SupportCenterUrl; break;
    case 4: address = G_CustomerServiceUrl; break;
    default: return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

// Hidden types are not listed here and come back as "Unknown"; GetPartitionTypeName and
// GetHiddenFileSystemName do tell them apart.
QString GetFileSystemName(int systemId)
{
    switch (systemId) {
    case PSI_FAT16: return QObject::tr("FAT16");
    case PSI_FAT32: return QObject::tr("FAT32");
    case PSI_NTFS: return QObject::tr("NTFS");
    case PSI_Unformatted: return QObject::tr("None");
    case PSI_Unallocated: return QObject::tr("Unformatted");
    default: return QObject::tr("Unknown");
    }
}

// Marks a hidden type after the name, as in "NTFS(Hidden)", while GetHiddenFileSystemName puts the
// word in front.
QString GetPartitionTypeName(int systemId)
{
    switch (systemId) {
    case PSI_FAT16: return QObject::tr("FAT16");
    case PSI_FAT32: return QObject::tr("FAT32");
    case PSI_NTFS: return QObject::tr("NTFS");
    case PSI_HiddenFAT16: return QObject::tr("FAT16(Hidden)");
    case PSI_HiddenFAT32: return QObject::tr("FAT32(Hidden)");
    case PSI_HiddenNTFS: return QObject::tr("NTFS(Hidden)");
    case PSI_Unformatted: return QObject::tr("Unformatted");
    case PSI_Unallocated: return QObject::tr("Unallocated");
    default: return QObject::tr("Unknown");
    }
}

// Each branch assigns the result, so whatever the caller's string held before is replaced.
void GetHiddenFileSystemName(int systemId, QString &out)
{
    switch (systemId) {
    case PSI_FAT16: out = QObject::tr("FAT16"); break;
    case PSI_FAT32: out = QObject::tr("FAT32"); break;
    case PSI_NTFS: out = QObject::tr("NTFS"); break;
    case PSI_HiddenFAT16: out = QObject::tr("Hidden FAT16"); break;
    case PSI_HiddenFAT32: out = QObject::tr("Hidden FAT32"); break;
    case PSI_HiddenNTFS: out = QObject::tr("Hidden NTFS"); break;
    case PSI_Unformatted: out = QObject::tr("Unformatted"); break;
    case PSI_Unallocated: out = QObject::tr("Unallocated"); break;
    default: out = QObject::tr("Unknown"); break;
    }
}

// Expects exactly one class. A mask with two classes set, or 0, gives an empty string.
QString GetPartitionClassName(unsigned partitionClass)
{
    switch (partitionClass) {
    case PC_Primary: return QObject::tr("Primary");
    case PC_Extended: return QObject::tr("Extended");
    case PC_Logical: return QObject::tr("Logical");
    default: return QString();
    }
}

// The reverse look-ups compare with the source texts, not their translations.
unsigned PartitionClassFromName(const QString &name)
{
    // The match is exact and case-sensitive. "Extended" is not accepted, and 0 means that no class
    // was recognised.
    if (name == QLatin1String("Primary"))
        return PC_Primary;
    if (name == QLatin1String("Logical"))
        return PC_Logical;
    return 0;
}

// Knows the visible file systems only, so a name such as "Hidden NTFS" gives 0.
unsigned FileSystemFlagFromName(const QString &name)
{
    if (name == QLatin1String("FAT16"))
        return FST_FAT16;
    if (name == QLatin1String("FAT32"))
        return FST_FAT32;
    if (name == QLatin1String("NTFS"))
        return FST_NTFS;
    return 0;
}

// Turns a type number into a bit that can be tested against a mask of file systems. A type without
// a flag gives 0, which matches no mask.
unsigned PartitionTypeToFlag(int systemId)
{
    switch (systemId) {
    case PSI_FAT16: return FST_FAT16;
    case PSI_FAT32: return FST_FAT32;
    case PSI_NTFS: return FST_NTFS;
    case PSI_HiddenFAT16: return FST_HiddenFAT16;
    case PSI_HiddenFAT32: return FST_HiddenFAT32;
    case PSI_HiddenNTFS: return FST_HiddenNTFS;
    case PSI_Linux: return FST_Linux;
    case PSI_AF: return FST_AF;
    default: return 0;
    }
}

// Counts in sectors of 512 bytes: 1 gives "512Bytes", and 8 gives 8 * 512 / 1024 = "4K".
QString GetClusterSizeText(int sectorsPerCluster)
{
    const int n = sectorsPerCluster;
    if (n == 1)
        return QStringLiteral("512") + QObject::tr("Bytes");
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4, so 6
    // gives an empty text. Zero and negative counts do too. The product is taken in 64 bits
    // because large counts would overflow an int.
    if (n > 1 && (n & (n - 1)) == 0)
        return QString::number(qint64(n) * 512 / 1024) + QObject::tr("K");
    return QString();
}

// Each attribute adds its name and a comma, and the last comma is cut off: active and boot give
// "Active,Boot". Translations must keep the comma as one final character, since exactly one is
// removed.
QString GetPartitionAttributeText(unsigned attributes)
{
    QString text;
    if (attributes & PA_Active)
        text = QObject::tr("Active,");
    if (attributes & PA_System)
        text += QObject::tr("System,");
    if (attributes & PA_Boot)
        text += QObject::tr("Boot,");
    if (attributes & PA_Hidden)
        text += QObject::tr("Hidden,");
    if (text.isEmpty())
        text = QObject::tr("None");
    // "None" has no comma at its end and must not lose its last letter.
    if (text != QObject::tr("None"))
        text.chop(1);
    return text;
}

// The reference chooses the unit and the value is scaled to it, so figures that belong together
// can share a unit. 536870912 bytes with a reference of 2 GB give "0.50 GB", but "512.00 MB" with
// a reference below 1 GB. GB is the largest unit.
QString FormatDiskSize(qint64 value, qint64 reference)
{
    const double step = 0.0009765625;  // 1/1024, applied once per unit step
    const qint64 megabytes = reference / 1024 / 1024;
    if (megabytes < 1024)
        return QString::number(double(value) * step * step, 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(value) * step * step * step, 'f', 2) + QStringLiteral(" GB");
}

// Most texts are phrased to continue a sentence, as in "Failed to apply the changes %1." in
// CApplyOpDlg, so changing their form affects the messages they are placed in.
void GetErrorText(int rc, QString &out)
{
    // By magnitude; the most negative int has none that fits and falls to the default.
    const qint64 code = std::llabs(qint64(rc));
    // Numbers without a case of their own, such as 0, 15, 26 or 80, fall to the unknown error
    // text.
    const char *text = nullptr;
    switch (code) {
    case 1: text = QT_TRANSLATE_NOOP("QObject", "because the operation is not permitted"); break;
    case 2: text = QT_TRANSLATE_NOOP("QObject", "due to no such file or directory"); break;
    case 3: text = QT_TRANSLATE_NOOP("QObject", "due to no such process"); break;
    case 4: text = QT_TRANSLATE_NOOP("QObject", "due to interrupted function call"); break;
    case 5: text = QT_TRANSLATE_NOOP("QObject", "due to input/output error"); break;
    case 6: text = QT_TRANSLATE_NOOP("QObject", "due to no such device or address"); break;
    case 7: text = QT_TRANSLATE_NOOP("QObject", "because the arg list is too long"); break;
    case 8: text = QT_TRANSLATE_NOOP("QObject", "due to exec format error"); break;
    case 9: text = QT_TRANSLATE_NOOP("QObject", "due to bad file descriptor"); break;
    case 10: text = QT_TRANSLATE_NOOP("QObject", "due to no child processes"); break;
    case 11: text = QT_TRANSLATE_NOOP("QObject", "because the resource is temporarily unavailable"); break;
    case 12: text = QT_TRANSLATE_NOOP("QObject", "due to no enough space"); break;
    case 13: text = QT_TRANSLATE_NOOP("QObject", "due to permission denied"); break;
    case 14: text = QT_TRANSLATE_NOOP("QObject", "due to bad address"); break;
    case 16: text = QT_TRANSLATE_NOOP("QObject", "because strerror reports \"Resource device\""); break;
    case 17: text = QT_TRANSLATE_NOOP("QObject", "because the file already exits"); break;
    case 18: text = QT_TRANSLATE_NOOP("QObject", "due to improper link (cross-device link?)"); break;
    case 19: text = QT_TRANSLATE_NOOP("QObject", "due to no such device"); break;
    case 20: text = QT_TRANSLATE_NOOP("QObject", "because it is not a directory"); break;
    case 21: text = QT_TRANSLATE_NOOP("QObject", "because it is a directory"); break;
    case 22: text = QT_TRANSLATE_NOOP("QObject", "due to invalid argument"); break;
    case 23: text = QT_TRANSLATE_NOOP("QObject", "because there are too many open files in system"); break;
    case 24: text = QT_TRANSLATE_NOOP("QObject", "because there are too many open files"); break;
    case 25: text = QT_TRANSLATE_NOOP("QObject", "due to inappropriate I/O control operation"); break;
    case 27: text = QT_TRANSLATE_NOOP("QObject", "because the file is too large"); break;
    case 28: text = QT_TRANSLATE_NOOP("QObject", "due to no space left on device"); break;
    case 29: text = QT_TRANSLATE_NOOP("QObject", "due to invalid seek (seek on a pipe?)"); break;
    case 30: text = QT_TRANSLATE_NOOP("QObject", "due to read-only file system"); break;
    case 31: text = QT_TRANSLATE_NOOP("QObject", "because there are too many links"); break;
    case 32: text = QT_TRANSLATE_NOOP("QObject", "due to broken pipe"); break;
    case 33: text = QT_TRANSLATE_NOOP("QObject", "due to domain error (math functions)"); break;
    case 34: text = QT_TRANSLATE_NOOP("QObject", "due to the result is too large (possibly too small)"); break;
    case 38: text = QT_TRANSLATE_NOOP("QObject", "because the filename is too long (91 in Cyg?)"); break;
    case 39: text = QT_TRANSLATE_NOOP("QObject", "due to no locks available (46 in Cyg?)"); break;
    case 40: text = QT_TRANSLATE_NOOP("QObject", "because the function is not implemented (88 in Cyg?)"); break;
    case 41: text = QT_TRANSLATE_NOOP("QObject", "because the directory is not empty (90 in Cyg?)"); break;
    case 42: text = QT_TRANSLATE_NOOP("QObject", "due to illegal byte sequence"); break;
    case 50: text = QT_TRANSLATE_NOOP("QObject", "due to open disk failure"); break;
    case 51: text = QT_TRANSLATE_NOOP("QObject", "due to read disk failure"); break;
    case 52: text = QT_TRANSLATE_NOOP("QObject", "due to write disk failure"); break;
    case 53: text = QT_TRANSLATE_NOOP("QObject", "due to load disk partition failure"); break;
    case 54: text = QT_TRANSLATE_NOOP("QObject", "due to update disk partition failure"); break;
    case 70: text = QT_TRANSLATE_NOOP("QObject", "due to invalid file system"); break;
    case 71: text = QT_TRANSLATE_NOOP("QObject", "due to invalid cluster size"); break;
    case 72: text = QT_TRANSLATE_NOOP("QObject", "due to invalid partition type"); break;
    case 73: text = QT_TRANSLATE_NOOP("QObject", "due to invalid drive letter"); break;
    case 74: text = QT_TRANSLATE_NOOP("QObject", "due to invalid partition length"); break;
    case 75: text = QT_TRANSLATE_NOOP("QObject", "due to invalid partition table"); break;
    case 76: text = QT_TRANSLATE_NOOP("QObject", "because there are more than four primary partitions"); break;
    case 77: text = QT_TRANSLATE_NOOP("QObject", "due to allocate memory failure"); break;
    case 78: text = QT_TRANSLATE_NOOP("QObject", "because the volume needs check"); break;
    // CApplyOpDlg compares the result with this word to tell a stopped commit from a failed one,
    // so the two must be changed together.
    case 79: text = QT_TRANSLATE_NOOP("QObject", "Cancel"); break;
    case 81: text = QT_TRANSLATE_NOOP("QObject", "due to bad disk partition table"); break;
    case 82: text = QT_TRANSLATE_NOOP("QObject", ".Please commit pending covert operation first"); break;
    case 83: text = QT_TRANSLATE_NOOP("QObject", ".Please commit pending operations first"); break;
    case 84: text = QT_TRANSLATE_NOOP("QObject", ".Please close your antivirus or other system protection program, and then try again."); break;
    default: text = QT_TRANSLATE_NOOP("QObject", "due to unknown error"); break;
    }
    // Translated only here, in the same QObject context the table entries are marked with.
    out = QObject::tr(text);
}

QString GetErrorText(int rc)
{
    QString out;
    GetErrorText(rc, out);
    return out;
}

// Code 22 of either sign gets an empty icon path; other codes, 0 included, get the same small
// picture.
void GetErrorIcon(int rc, QString &out)
{
    out = std::llabs(qint64(rc)) == 22 ? QString() : QStringLiteral(":images/icon_Smallbox.png");
}

QString GetErrorIcon(int rc)
{
    QString out;
    GetErrorIcon(rc, out);
    return out;
}

// Appends without clearing, so a caller that wants only the current queue must pass an empty list.
// Without an engine the list is left as it was.
void GetPendingOpDescriptions(QVector<QString> &out)
{
    if (!G_PVL)
        return;
    const int count = G_PVL->OpGetPendingCount();
    for (int i = 0; i < count; ++i) {
        IPendingOperation *item = nullptr;  // owned by the engine
        if (G_PVL->OpGetPendingOperation(&item, i) != 0 || !item)
            continue;
        const int type = item->GetType();
        QString text = headLine(type);
        // A disk copy names two disks, so its line has a source and a target. Each number is
        // filled into its own piece before the pieces are joined.
        if (type == AF_CopyDisk)
            text += QObject::tr("Hard Disk: %1 to ").arg(item->GetSourceDisk()) + QStringLiteral("%1\n").arg(item->GetDisk());
        else
            text += QObject::tr("Hard Disk:  %1\n").arg(item->GetDisk());
        // The records start zeroed, so one that is not filled in reads as having no drive letter
        // and an empty label.
        PartitionInfo before{}, after{}, source{};
        item->GetPartition(&before);
        item->GetResultPartition(&after);
        item->GetCopySource(&source);
        text += detailLines(type, before, after, source);
        out.append(text);
    }
}

// Needs a complete record, since the copy reads up to the record's last byte.
QString GetVolumeLabelText(const PartitionInfo &record)
{
    // The label runs from its field to the end of the record (260 UTF-16 units); copy it out
    // of the packed record before reading it as 16-bit units.
    constexpr size_t kUnits = (sizeof(PartitionInfo) - offsetof(PartitionInfo, VolumeLabel)) / sizeof(char16_t);
    char16_t units[kUnits];
    std::memcpy(units, reinterpret_cast<const char *>(&record) + offsetof(PartitionInfo, VolumeLabel), sizeof units);
    size_t length = 0;
    // The bound matters for a label that fills the whole field and has no closing zero. The length
    // found here is passed on, so none is needed.
    while (length < kUnits && units[length] != 0)
        ++length;
    return QString::fromUtf16(units, int(length));
}
