/*
 * Data-driven Qt tests that pin the program's lookup tables, size and operation texts, link
 * targets and start-up settings to exact values. A slot ending in _data supplies the rows, and the
 * slot of the same name runs once per row. Tests that need an engine configure a fake one, bind it
 * and publish the binding through the global G_PVL before calling the code under test. The
 * CCommFunction instance, G_PVL and the URL globals outlive a single test, so the tests overwrite,
 * restore or clear what they depend on.
 */
#include "CCommFunction.h"
#include "CGetDiskInfo.h"
#include "FakeEngine.h"
#include "Globals.h"
#include "TestRegistry.h"

#include <QDesktopServices>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <climits>

// Lets a pending operation travel through a QVariant, which the test table's column and QFETCH
// need. It has to stand at global scope, before the first use of the type there.
Q_DECLARE_METATYPE(FakeEngine::Pending)

namespace {

// Publishes a binding over a fake engine as G_PVL for the length of a test.
struct PublishedEngine {
    // Members are destroyed in reverse order, so the engine, declared first, outlives the binding
    // it was installed into.
    FakeEngine engine;
    CGetDiskInfo binding;
    PublishedEngine()
    {
        engine.installInto(binding);
        G_PVL = &binding;
    }
    // The destructor body runs before the members go, so G_PVL never points at a destroyed
    // binding, even when a failed check leaves the test early.
    ~PublishedEngine() { G_PVL = nullptr; }
    // The second call runs only if the first returned 0, and both must return 0 for success. Disks
    // a test needs are added to the engine before this.
    bool init() { return binding.Init() == 0 && binding.getDisk_PartInfo() == 0; }
};

} // namespace

// Catches the pages that OpenLinkUrl hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot with this name: the desktop service finds the handler by the string "open"
    // at run time, so renaming it would still compile.
    void open(const QUrl &url) { opened << url; }
};

// Every failure box, name column and size in the program comes out of these tables; a wrong
// row shows the user a wrong reason or a wrong size.
class TestCommonTables : public QObject
{
    Q_OBJECT
private slots:
    void errorText_data();
    void errorText();
    void errorIcon_data();
    void errorIcon();
    void systemIdNames_data();
    void systemIdNames();
    void classAndFileSystemLookups();
    void clusterSizeText_data();
    void clusterSizeText();
    void attributeText_data();
    void attributeText();
    void formatDiskSize_data();
    void formatDiskSize();
    void pendingOpDescriptions_data();
    void pendingOpDescriptions();
    void pendingOpDescriptionsSkipRefusedItems();
    void links_data();
    void links();
    void availableDriveLetters_data();
    void availableDriveLetters();
    void supportPartitionClassList_data();
    void supportPartitionClassList();
    void readIniFile();
    void readIniFileDefaults();
};

void TestCommonTables::errorText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // Texts are compared character for character, so changing a word or a bracket in the program
    // means changing its row here. Codes 82 to 84 start with a full stop instead of a linking
    // word, and code 79 is a bare "Cancel".
    const QList<QPair<int, const char *>> rows = {
        {1, "because the operation is not permitted"},
        {2, "due to no such file or directory"},
        {3, "due to no such process"},
        {4, "due to interrupted function call"},
        {5, "due to input/output error"},
        {6, "due to no such device or address"},
        {7, "because the arg list is too long"},
        {8, "due to exec format error"},
        {9, "due to bad file descriptor"},
        {10, "due to no child processes"},
        {11, "because the resource is temporarily unavailable"},
        {12, "due to no enough space"},
        {13, "due to permission denied"},
        {14, "due to bad address"},
        {16, "because strerror reports \"Resource device\""},
        {17, "because the file already exits"},
        {18, "due to improper link (cross-device link?)"},
        {19, "due to no such device"},
        {20, "because it is not a directory"},
        {21, "because it is a directory"},
        {22, "due to invalid argument"},
        {23, "because there are too many open files in system"},
        {24, "because there are too many open files"},
        {25, "due to inappropriate I/O control operation"},
        {27, "because the file is too large"},
        {28, "due to no space left on device"},
        {29, "due to invalid seek (seek on a pipe?)"},
        {30, "due to read-only file system"},
        {31, "because there are too many links"},
        {32, "due to broken pipe"},
        {33, "due to domain error (math functions)"},
        {34, "due to the result is too large (possibly too small)"},
        {36, "due to unknown error"},
        {38, "because the filename is too long (91 in Cyg?)"},
        {39, "due to no locks available (46 in Cyg?)"},
        {40, "because the function is not implemented (88 in Cyg?)"},
        {41, "because the directory is not empty (90 in Cyg?)"},
        {42, "due to illegal byte sequence"},
        {50, "due to open disk failure"},
        {51, "due to read disk failure"},
        {52, "due to write disk failure"},
        {53, "due to load disk partition failure"},
        {54, "due to update disk partition failure"},
        {70, "due to invalid file system"},
        {71, "due to invalid cluster size"},
        {72, "due to invalid partition type"},
        {73, "due to invalid drive letter"},
        {74, "due to invalid partition length"},
        {75, "due to invalid partition table"},
        {76, "because there are more than four primary partitions"},
        {77, "due to allocate memory failure"},
        {78, "because the volume needs check"},
        {79, "Cancel"},
        {81, "due to bad disk partition table"},
        {82, ".Please commit pending covert operation first"},
        {83, ".Please commit pending operations first"},
        {84, ".Please close your antivirus or other system protection program, and then try again."},
    };
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QStringLiteral("code %1").arg(row.first))) << row.first << QString::fromLatin1(row.second);
    // These sit in the gaps of the table and at their edges: 43 and 49 bound the gap between 42
    // and 50, 55 and 69 the one between 54 and 70, and 85 lies just past the last entry. INT_MAX
    // can be negated by the test; INT_MIN cannot, so it is left to errorIcon.
    for (int unknown : {0, 15, 26, 35, 37, 43, 49, 55, 69, 80, 85, 1000, INT_MAX})
        QTest::newRow(qPrintable(QStringLiteral("no phrase for %1").arg(unknown))) << unknown << "due to unknown error";
}

void TestCommonTables::errorText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The engine returns the negative code; some callers pass its magnitude.
    for (const int rc : {code, -code}) {
        // The old content shows that the out-parameter is replaced, not appended to or left alone.
        // The overload that returns the text must agree with it.
        QString out = QStringLiteral("stale");
        GetErrorText(rc, out);
        QCOMPARE(out, text);
        QCOMPARE(GetErrorText(rc), text);
    }
}

void TestCommonTables::errorIcon_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("icon");
    // Only code 22, with either sign, yields an empty icon name. The other rows, success included,
    // get the same small icon, so the lookup does not treat 0 as a special case.
    QTest::newRow("invalid argument has none") << 22 << "";
    QTest::newRow("invalid argument, negative") << -22 << "";
    QTest::newRow("read failure") << -51 << ":images/icon_Smallbox.png";
    QTest::newRow("success code") << 0 << ":images/icon_Smallbox.png";
    QTest::newRow("most negative int") << INT_MIN << ":images/icon_Smallbox.png";
}

void TestCommonTables::errorIcon()
{
    QFETCH(int, code);
    QFETCH(QString, icon);
    QString out = QStringLiteral("stale");
    GetErrorIcon(code, out);
    QCOMPARE(out, icon);
    // INT_MIN has no positive counterpart in an int, so taking its magnitude would overflow. Its
    // text is checked here because errorText negates its codes and would overflow itself.
    if (code == INT_MIN)
        QCOMPARE(GetErrorText(INT_MIN), QStringLiteral("due to unknown error"));
}

void TestCommonTables::systemIdNames_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("partitionType");
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<uint>("flag");
    // The eight known ids map to one bit apiece, from 1 for 0x06 up to 128 for 0xAF, so flags can
    // be combined in a mask.
    QTest::newRow("0x06") << 0x06 << "FAT16" << "FAT16" << "FAT16" << 1u;
    QTest::newRow("0x0B") << 0x0B << "FAT32" << "FAT32" << "FAT32" << 2u;
    QTest::newRow("0x07") << 0x07 << "NTFS" << "NTFS" << "NTFS" << 4u;
    // A hidden id is the visible one plus 0x10, and its flag is the visible flag times 8: 0x06
    // gives 1 and 0x16 gives 8. GetFileSystemName does not know the hidden ids, while the other
    // two lookups name them in different wordings.
    QTest::newRow("0x16") << 0x16 << "Unknown" << "FAT16(Hidden)" << "Hidden FAT16" << 8u;
    QTest::newRow("0x1B") << 0x1B << "Unknown" << "FAT32(Hidden)" << "Hidden FAT32" << 16u;
    QTest::newRow("0x17") << 0x17 << "Unknown" << "NTFS(Hidden)" << "Hidden NTFS" << 32u;
    // An id can lack a name and still have a flag, so "Unknown" must not be taken to mean flag 0.
    QTest::newRow("0x83") << 0x83 << "Unknown" << "Unknown" << "Unknown" << 64u;
    QTest::newRow("0xAF") << 0xAF << "Unknown" << "Unknown" << "Unknown" << 128u;
    // The lookups disagree on purpose-built ids: "Unformatted" is the file system name of 0xDB but
    // the partition type name of 0xDA. A caller that swaps one function for the other would
    // mislabel these rows.
    QTest::newRow("0xDA unformatted") << 0xDA << "None" << "Unformatted" << "Unformatted" << 0u;
    QTest::newRow("0xDB unallocated") << 0xDB << "Unformatted" << "Unallocated" << "Unallocated" << 0u;
    QTest::newRow("0x11") << 0x11 << "Unknown" << "Unknown" << "Unknown" << 0u;
    QTest::newRow("negative") << -1 << "Unknown" << "Unknown" << "Unknown" << 0u;
}

void TestCommonTables::systemIdNames()
{
    QFETCH(int, id);
    QFETCH(QString, fileSystem);
    QFETCH(QString, partitionType);
    QFETCH(QString, hidden);
    QFETCH(uint, flag);
    QCOMPARE(GetFileSystemName(id), fileSystem);
    QCOMPARE(GetPartitionTypeName(id), partitionType);
    QString out;
    GetHiddenFileSystemName(id, out);
    QCOMPARE(out, hidden);
    QCOMPARE(PartitionTypeToFlag(id), flag);
}

void TestCommonTables::classAndFileSystemLookups()
{
    // Classes are the single bits 1, 2 and 4. The value 3 is a combination of two, not a class,
    // and like 0 it gives an empty string.
    QCOMPARE(GetPartitionClassName(1), QStringLiteral("Primary"));
    QCOMPARE(GetPartitionClassName(2), QStringLiteral("Extended"));
    QCOMPARE(GetPartitionClassName(4), QStringLiteral("Logical"));
    QCOMPARE(GetPartitionClassName(3), QString());
    QCOMPARE(GetPartitionClassName(0), QString());

    // The reverse lookup is not a full inverse: class 2 has the name "Extended", but that name
    // leads back to 0. Matching is case-sensitive, so "primary" gives 0 too.
    QCOMPARE(PartitionClassFromName(QStringLiteral("Primary")), 1u);
    QCOMPARE(PartitionClassFromName(QStringLiteral("Logical")), 4u);
    QCOMPARE(PartitionClassFromName(QStringLiteral("Extended")), 0u);  // never offered for a new partition
    QCOMPARE(PartitionClassFromName(QStringLiteral("None")), 0u);
    QCOMPARE(PartitionClassFromName(QStringLiteral("primary")), 0u);

    // These are the same bits that PartitionTypeToFlag gives for 0x06, 0x0B and 0x07, so the two
    // lookups must be changed together.
    QCOMPARE(FileSystemFlagFromName(QStringLiteral("FAT16")), 1u);
    QCOMPARE(FileSystemFlagFromName(QStringLiteral("FAT32")), 2u);
    QCOMPARE(FileSystemFlagFromName(QStringLiteral("NTFS")), 4u);
    QCOMPARE(FileSystemFlagFromName(QStringLiteral("None")), 0u);
    QCOMPARE(FileSystemFlagFromName(QString()), 0u);
}

void TestCommonTables::clusterSizeText_data()
{
    QTest::addColumn<int>("sectors");
    QTest::addColumn<QString>("text");
    // A sector counts as 512 bytes, so two sectors make 1K and eight make 4K. One sector is less
    // than 1K and is the only size written in bytes.
    QTest::newRow("one sector, no blank") << 1 << "512Bytes";
    QTest::newRow("two sectors") << 2 << "1K";
    QTest::newRow("eight sectors") << 8 << "4K";
    QTest::newRow("128 sectors") << 128 << "64K";
    // 2^30 sectors are 2^39 bytes, which a 32-bit product cannot hold; the expected text is 2^39 /
    // 1024 = 536870912.
    QTest::newRow("2^30 sectors, no overflow") << (1 << 30) << "536870912K";
    QTest::newRow("not a power of two") << 3 << "";
    QTest::newRow("zero") << 0 << "";
    QTest::newRow("engine could not say (-1)") << -1 << "";
    // As a bit pattern this value has a single bit set and would pass a plain power-of-two test,
    // so the sign has to be considered as well.
    QTest::newRow("most negative") << INT_MIN << "";
}

void TestCommonTables::clusterSizeText()
{
    QFETCH(int, sectors);
    QFETCH(QString, text);
    QCOMPARE(GetClusterSizeText(sectors), text);
}

void TestCommonTables::attributeText_data()
{
    QTest::addColumn<uint>("attributes");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0u << "None";
    // Bits 0x1, 0x2, 0x4 and 0x8 stand for Active, System, Boot and Hidden. Names are joined in
    // that order by a comma without a space, so 0x5 gives "Active,Boot".
    QTest::newRow("active") << 0x1u << "Active";
    QTest::newRow("active and boot") << 0x5u << "Active,Boot";
    QTest::newRow("all four in order") << 0xFu << "Active,System,Boot,Hidden";
    QTest::newRow("hidden only") << 0x8u << "Hidden";
    // "None" depends on whether a known bit was found, not on the value being zero. In 0x12 the
    // 0x10 part is dropped and 0x2 still gives "System".
    QTest::newRow("unknown bits only") << 0x20u << "None";
    QTest::newRow("unknown bit with system") << 0x12u << "System";
}

void TestCommonTables::attributeText()
{
    QFETCH(uint, attributes);
    QFETCH(QString, text);
    QCOMPARE(GetPartitionAttributeText(attributes), text);
}

void TestCommonTables::formatDiskSize_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("reference");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << qint64(0) << "0.00 MB";
    // The second argument alone chooses the unit: GB from 1073741824 (2^30) upwards, MB below it.
    // The first argument is then divided by that unit and shown with two decimals.
    QTest::newRow("exactly a GiB") << qint64(1073741824) << qint64(1073741824) << "1.00 GB";
    QTest::newRow("reference just under a GiB stays in MB") << qint64(524288000) << qint64(1073741823) << "500.00 MB";
    // 524288000 bytes are 500 MB, and 500 / 1024 = 0.488, rounded to 0.49. The row above has the
    // same value but a reference one byte smaller, and so stays in MB.
    QTest::newRow("unit follows the reference") << qint64(524288000) << qint64(1073741824) << "0.49 GB";
    QTest::newRow("negative reference gives MB") << qint64(1073741824) << qint64(-1) << "1024.00 MB";
    QTest::newRow("no thousands separator") << qint64(2199023255552) << qint64(2199023255552) << "2048.00 GB";
}

void TestCommonTables::formatDiskSize()
{
    QFETCH(qint64, value);
    QFETCH(qint64, reference);
    QFETCH(QString, text);
    QCOMPARE(FormatDiskSize(value, reference), text);
}

void TestCommonTables::pendingOpDescriptions_data()
{
    QTest::addColumn<FakeEngine::Pending>("item");
    QTest::addColumn<QString>("text");
    // Fills only the fields that most operations use. The copy rows further down set the source
    // partition or source disk themselves.
    auto item = [](int type, int disk, PartitionInfo before, PartitionInfo after) {
        FakeEngine::Pending p;
        p.type = type;
        p.disk = disk;
        p.before = before;
        p.after = after;
        return p;
    };
    // The records differ in file system, letter or label, so a text built from the wrong side of
    // an operation does not match. They all carry disk number 1, whereas the items use other disks
    // as well, which shows that the printed disk comes from the item.
    const PartitionInfo data32 = FakeEngine::record(1, 2, 2048, 100, PSI_FAT32, 'E', u"DATA");
    const PartitionInfo new32 = FakeEngine::record(1, 2, 2048, 100, PSI_FAT32, 'E', u"NEW");
    const PartitionInfo newNtfs = FakeEngine::record(1, 2, 2048, 100, PSI_NTFS, 'E', u"NEW");
    const PartitionInfo hidden = FakeEngine::record(1, 2, 2048, 100, PSI_HiddenNTFS, 0, u"");
    const PartitionInfo moved = FakeEngine::record(1, 2, 4096, 100, PSI_FAT32, 'F', u"DATA");

    // A format shows before and after for the file system and the label, but just one drive
    // letter.
    QTest::newRow("format") << item(AF_Format, 1, data32, newNtfs)
                            << "Formating Partition\nHard Disk:  1\nDrive Letter: E:\nFile System: FAT32 to NTFS\n"
                               "Volume Label: DATA to NEW\n";
    // The record passed as the result is a hidden NTFS partition without letter or label, and none
    // of that may appear in the text.
    QTest::newRow("delete describes the partition before") << item(AF_Delete, 0, data32, hidden)
                                                           << "Deleting Partition\nHard Disk:  0\nDrive Letter: E:\n"
                                                              "File System: FAT32\nVolume Label: DATA\n";
    QTest::newRow("hide") << item(AF_Hide, 1, data32, hidden)
                          << "Hiding Partition\nHard Disk:  1\nDrive Letter: E:\nFile System: FAT32\nVolume Label: DATA\n";
    // The state before the operation is described: no letter prints as "(None)", and an empty
    // label leaves the line with its trailing space.
    QTest::newRow("unhide a hidden partition") << item(AF_Unhide, 1, hidden, data32)
                                               << "Unhiding Partition\nHard Disk:  1\nDrive Letter: (None)\n"
                                                  "File System: Hidden NTFS\nVolume Label: \n";
    QTest::newRow("set active") << item(AF_SetActive, 0, data32, data32)
                                << "Setting Partition Active\nHard Disk:  0\nDrive Letter: E:\nFile System: FAT32\nVolume Label: DATA\n";
    // The result record is labelled NEW, yet the text keeps DATA, because a conversion reports a
    // change of file system only.
    QTest::newRow("convert always to NTFS") << item(AF_Convert, 1, data32, newNtfs)
                                            << "Converting Partition\nHard Disk:  1\nDrive Letter: E:\n"
                                               "File System: FAT32 to NTFS\nVolume Label: DATA\n";
    QTest::newRow("set label") << item(AF_SetLabel, 1, data32, new32)
                               << "Changing Partition Label\nHard Disk:  1\nDrive Letter: E:\nFile System: FAT32\n"
                                  "Volume Label: DATA to NEW\n";
    QTest::newRow("change drive letter") << item(AF_ChangeDriveLetter, 1, data32, moved)
                                         << "Changing Partition DriveLetter\nHard Disk:  1\nDrive Letter: E: to F:\n"
                                            "File System: FAT32\nVolume Label: DATA\n";
    // A copy has nothing before it at the target, so the left side of each "to" must come from the
    // source record. With an empty before record, reading the wrong field would lose letter E and
    // label DATA.
    FakeEngine::Pending copy = item(AF_CopyPartition, 2, PartitionInfo{}, moved);
    copy.source = data32;
    QTest::newRow("copy partition: source to result") << copy
                                                      << "Copying Partition\nHard Disk:  2\nDrive Letter: E: to F:\n"
                                                         "File System: FAT32\nVolume Label: DATA to DATA\n";
    // From here to the unknown type, the letter F or the new record's data shows that the result
    // is described, unlike the delete and hide rows, which describe the partition before.
    QTest::newRow("move describes the result") << item(AF_Move, 1, data32, moved)
                                               << "Moving Partition\nHard Disk:  1\nDrive Letter: F:\nFile System: FAT32\nVolume Label: DATA\n";
    QTest::newRow("resize") << item(AF_Resize, 1, data32, moved)
                            << "Resizing Partition\nHard Disk:  1\nDrive Letter: F:\nFile System: FAT32\nVolume Label: DATA\n";
    // The before record is empty here, so only the result can supply the letter, file system and
    // label.
    QTest::newRow("create") << item(AF_Create, 0, PartitionInfo{}, newNtfs)
                            << "Creating Partition\nHard Disk:  0\nDrive Letter: E:\nFile System: NTFS\nVolume Label: NEW\n";
    QTest::newRow("split") << item(AF_Split, 0, data32, moved)
                           << "Spliting Partition\nHard Disk:  0\nDrive Letter: F:\nFile System: FAT32\nVolume Label: DATA\n";
    QTest::newRow("merge") << item(AF_Merge, 0, data32, moved)
                           << "Merging Partition\nHard Disk:  0\nDrive Letter: F:\nFile System: FAT32\nVolume Label: DATA\n";
    // A type without a title of its own still gives a full description, headed "No Operation",
    // instead of being skipped.
    QTest::newRow("unknown type") << item(0x20, 3, data32, moved)
                                  << "No Operation\nHard Disk:  3\nDrive Letter: F:\nFile System: FAT32\nVolume Label: DATA\n";
    // Whole-disk operations have no partition lines, even though partition records are supplied.
    // The copy text also puts one space after "Hard Disk:" where the others put two.
    QTest::newRow("delete all: two lines") << item(AF_DeleteAllPartitions, 1, data32, moved) << "Deleting Disk\nHard Disk:  1\n";
    FakeEngine::Pending copyDisk = item(AF_CopyDisk, 1, data32, moved);
    copyDisk.sourceDisk = 0;
    QTest::newRow("copy disk: two lines") << copyDisk << "Copying Disk\nHard Disk: 0 to 1\n";
}

void TestCommonTables::pendingOpDescriptions()
{
    QFETCH(FakeEngine::Pending, item);
    QFETCH(QString, text);
    PublishedEngine published;
    QVERIFY(published.init());
    // The list starts with one entry to show that descriptions are appended and that what the
    // caller already has is kept.
    QVector<QString> out = {QStringLiteral("kept")};
    GetPendingOpDescriptions(out);
    QCOMPARE(out, QVector<QString>({QStringLiteral("kept")}));  // an empty queue adds nothing

    // Queued only after the check on the empty queue, so the growth from one entry to two is due
    // to this single item.
    published.engine.queueOperation(item);
    GetPendingOpDescriptions(out);
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.at(1), text);
}

void TestCommonTables::pendingOpDescriptionsSkipRefusedItems()
{
    // PublishedEngine holds a plain FakeEngine by value and cannot take a derived one, so this
    // test installs and publishes its own engine.
    struct RefusingEngine : FakeEngine {
        int OpGetPendingOperation(IPendingOperation **item, int index) override
        {
            // The item in the middle is refused, with a null pointer and an error code. The reader
            // must neither use the pointer nor stop there, since index 2 is still valid.
            if (index == 1) {
                *item = nullptr;
                return VE_EINVAL;
            }
            return FakeEngine::OpGetPendingOperation(item, index);
        }
    };
    RefusingEngine engine;
    CGetDiskInfo binding;
    engine.installInto(binding);
    QCOMPARE(binding.Init(), 0);
    G_PVL = &binding;
    // The Create item lands on index 1 and is the one refused, so three queued items leave two
    // texts, Delete and DeleteAllPartitions, in their queue order.
    for (int type : {AF_Delete, AF_Create, AF_DeleteAllPartitions})
        engine.queueOperation(FakeEngine::Pending{type, 0, 0, {}, {}, {}});
    QVector<QString> out;
    GetPendingOpDescriptions(out);
    // Cleared before the checks, because a failing check returns at once and would leave G_PVL
    // pointing at a local object.
    G_PVL = nullptr;
    QCOMPARE(out.size(), 2);
    QVERIFY(out.at(0).startsWith(QStringLiteral("Deleting Partition\n")));
    QCOMPARE(out.at(1), QStringLiteral("Deleting Disk\nHard Disk:  0\n"));
}

void TestCommonTables::links_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("page");  // empty: nothing opens
    // Only 0, 3 and 4 lead to a page. The numbers between and around them must be ignored without
    // opening a default page.
    QTest::newRow("0 help") << 0 << "https://help.test/tessary";
    QTest::newRow("3 support centre") << 3 << "https://support.test/";
    QTest::newRow("4 customer service") << 4 << "https://support.test/ticket?a=1";
    QTest::newRow("1 opens nothing") << 1 << "";
    QTest::newRow("2 opens nothing") << 2 << "";
    QTest::newRow("5 opens nothing") << 5 << "";
    QTest::newRow("-1 opens nothing") << -1 << "";
}

void TestCommonTables::links()
{
    QFETCH(int, link);
    QFETCH(QString, page);
    // The three globals are saved and replaced by distinct addresses, so a link number that picks
    // the wrong global opens a recognisably wrong page.
    const QString help = G_HelpUrl, support = G_SupportCenterUrl, customer = G_CustomerServiceUrl;
    G_HelpUrl = QStringLiteral("https://help.test/tessary");
    G_SupportCenterUrl = QStringLiteral("https://support.test/");
    G_CustomerServiceUrl = QStringLiteral("https://support.test/ticket?a=1");
    UrlCatcher catcher;
    // From here until the handler is unset, https pages go to the catcher and no browser starts.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    OpenLinkUrl(link);
    // The handler and the globals are put back before any check, since a failed check returns
    // early and would leave the handler aimed at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    G_HelpUrl = help;
    G_SupportCenterUrl = support;
    G_CustomerServiceUrl = customer;
    if (page.isEmpty()) {
        QVERIFY(catcher.opened.isEmpty());
    } else {
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first().toString(), page);
    }
}

void TestCommonTables::availableDriveLetters_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("queryResult");
    QTest::addColumn<QStringList>("letters");
    // Bit 0 is A and bit 25 is Z, so 0x4, which is bit 2, means C, and 0x2000001 means A and Z.
    QTest::newRow("only C") << quint32(0x4) << 0 << QStringList{"C:"};
    QTest::newRow("A and Z, ascending") << quint32(0x2000001) << 0 << QStringList{"A:", "Z:"};
    // 0xFC000000 covers bits 26 to 31, for which there are no letters; the remaining 0x10 is bit
    // 4, E.
    QTest::newRow("bits above Z ignored") << quint32(0xFC000000 | 0x10) << 0 << QStringList{"E:"};
    QTest::newRow("none free") << quint32(0) << 0 << QStringList{};
    // The mask still offers C, so an empty list shows that the failed query's result is not used.
    QTest::newRow("query fails: none") << quint32(0x4) << int(VE_EIO) << QStringList{};
}

void TestCommonTables::availableDriveLetters()
{
    QFETCH(quint32, mask);
    QFETCH(int, queryResult);
    QFETCH(QStringList, letters);
    PublishedEngine published;
    QVERIFY(published.init());
    CCommFunction *common = CCommFunction::instance();
    // All 26 letters are made free first. The failure result is set only after this first update,
    // so the list is really full before the second update has to replace or empty it.
    published.engine.freeLetterMask = 0x3FFFFFF;
    common->updateAvailableDriveLetters();  // a previous, fuller list must not linger
    published.engine.freeLetterMask = mask;
    published.engine.setResult("OpGetAvailableDriveLetters", queryResult);
    common->updateAvailableDriveLetters();
    QCOMPARE(common->getAvailableDriveLetters().toList(), letters.toVector().toList());
}

void TestCommonTables::supportPartitionClassList_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QStringList>("classes");
    // 0x5 is Primary (1) plus Logical (4). The list does not follow bit order, so the order is
    // part of what is checked; 0x7 adds Extended and gives the same two names.
    QTest::newRow("logical comes first") << quint32(0x5) << QStringList{"Logical", "Primary"};
    QTest::newRow("primary only") << quint32(0x1) << QStringList{"Primary"};
    QTest::newRow("extended is never offered") << quint32(0x2) << QStringList{};
    QTest::newRow("all three") << quint32(0x7) << QStringList{"Logical", "Primary"};
    QTest::newRow("none") << quint32(0) << QStringList{};
}

void TestCommonTables::supportPartitionClassList()
{
    QFETCH(quint32, mask);
    QFETCH(QStringList, classes);
    PublishedEngine published;
    // Disk number 7 and partition number 3 are chosen to differ from their positions 0 and 1, so
    // passing positions to the engine would show in the call log. The disk is added before init,
    // which loads the binding.
    published.engine.addDisk(7, 1ull << 30).records = {FakeEngine::record(7, 1, 63, 100, PSI_NTFS),
                                                         FakeEngine::record(7, 3, 163, 900, PSI_Unallocated)};
    published.engine.partitionClassMask = mask;
    QVERIFY(published.init());
    const QVector<QString> list = CCommFunction::instance()->getSupportPartitionClassList(0, 1);
    QCOMPARE(list.toList(), classes.toVector().toList());
    // The engine is asked with the record's own numbers, not the cache positions.
    const auto log = published.engine.callLog();
    QVERIFY(std::find(log.begin(), log.end(), "OpGetSupportPartitionClass 7 3") != log.end());
    // A position the cache does not have offers nothing and asks nothing.
    QVERIFY(CCommFunction::instance()->getSupportPartitionClassList(0, 5).isEmpty());
    // The count is still one after the second request, so position 5 was turned away before
    // reaching the engine.
    QCOMPARE(published.engine.callCount("OpGetSupportPartitionClass"), 1);
}

void TestCommonTables::readIniFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QtStartUp.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first two keys stand before any section header, while the URLs are each in a section of
    // their own; the reader has to find both kinds.
    file.write("isCheckUpdate=1\nversion=2.5.1\n[bootDisk]\nbootDiskUrl=https://boot.test/disk.iso\n"
               "[mainWindow]\nmainWindowHelpUrl=https://help.test/\n[supportCenter]\nsupportCenterUrl=https://sc.test/\n"
               "[customerService]\ncustomerServiceUrl=https://cs.test/\n");
    // Closing writes out the buffered text; without it ReadIniFile could see an empty or partial
    // file.
    file.close();
    CCommFunction *common = CCommFunction::instance();
    common->ReadIniFile(path);
    QCOMPARE(common->getCheckUpdateFlag(), 1);
    QCOMPARE(common->getVersion(), QStringLiteral("2.5.1"));
    QCOMPARE(common->getBootDiskUrl(), QStringLiteral("https://boot.test/disk.iso"));
    QCOMPARE(G_HelpUrl, QStringLiteral("https://help.test/"));
    QCOMPARE(G_SupportCenterUrl, QStringLiteral("https://sc.test/"));
    QCOMPARE(G_CustomerServiceUrl, QStringLiteral("https://cs.test/"));

    // A check-update value that is not a number reads as 0 (check at start-up).
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("isCheckUpdate=often\n");
    file.close();
    // The same shared instance held 1 from the first read, so getting 0 shows that an unreadable
    // value replaces the old one.
    common->ReadIniFile(path);
    QCOMPARE(common->getCheckUpdateFlag(), 0);
}

void TestCommonTables::readIniFileDefaults()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QtStartUp.ini"));
    CCommFunction *common = CCommFunction::instance();
    // The directory is new and the file was never written. The shared instance may still hold
    // values from an earlier read, so this also shows that a missing file brings back the
    // defaults.
    common->ReadIniFile(path);
    QVERIFY(!QFile::exists(path));  // reading never creates the file
    QCOMPARE(common->getCheckUpdateFlag(), 0);
    QCOMPARE(common->getVersion(), QStringLiteral("1.0.0"));
    // Default addresses are checked only for being non-empty and well formed, so they can change
    // without touching this test; the default version is fixed.
    QVERIFY(QUrl(common->getBootDiskUrl()).isValid() && !common->getBootDiskUrl().isEmpty());
    QVERIFY(QUrl(G_HelpUrl).isValid() && !G_HelpUrl.isEmpty());
    // Customer service falls back to the support centre's home page.
    QCOMPARE(G_CustomerServiceUrl, G_SupportCenterUrl);
}

TESSARY_TEST_CLASS(TestCommonTables)
#include "TestCommonTables.moc"
