/*
 * Compares the six texts of the info bar with what the engine double holds. A test fills the
 * double with disks and partition records, loads them through the fixture, and only then builds a
 * bar and points it at a disk or a partition. The helper shown() turns the bar into a list of six
 * strings, so one comparison covers both the texts and which labels are hidden. The later tests
 * check the change from partition view back to disk view, where hidden labels have to return.
 */
#include "CBottomInfoBar.h"
#include "EngineFixture.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QFrame>
#include <QVBoxLayout>
#include <QtTest>

#include <cstring>

// Lets a whole PartitionInfo travel as a column of test data; addColumn and QFETCH on that type do
// not compile without it.
Q_DECLARE_METATYPE(PartitionInfo)

namespace {

// The six labels in reading order; a hidden label reads as "".
QStringList shown(const CBottomInfoBar &bar)
{
    // isHidden() is asked rather than isVisible(), since most bars here are never shown and
    // isVisible() would then be false for every label. The list index is row * 3 + column, so
    // index 3 is the first label of the second row.
    QStringList texts;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QLabel *label = bar.cellLabel(row, column);
            texts << (label->isHidden() ? QString() : label->text());
        }
    }
    return texts;
}

// Taking the array by reference keeps its size, so sizeof gives 260 and not the size of a pointer.
// At most 259 characters are copied over the zeros, which leaves the text terminated even when it
// is cut.
void setText(char (&field)[260], const char *text)
{
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

} // namespace

class TestBottomInfoBar : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void labelsKeepTheirFontUnderAStyledFrame();
    void diskTexts_data();
    void diskTexts();
    void partitionTexts_data();
    void partitionTexts();
    void diskAfterPartitionShowsEveryLabel();
    void droppingThePartitionShowsItsDisk_data();
    void droppingThePartitionShowsItsDisk();
};

void TestBottomInfoBar::construction()
{
    // Without an engine the bar still builds and shows empty disk fields.
    CBottomInfoBar bar;
    QCOMPARE(bar.height(), 50);
    QCOMPARE(bar.font().pixelSize(), 12);
    QVERIFY(!bar.font().italic());
    QCOMPARE(shown(bar), QStringList({"Model: ", "Serial: ", "Scheme: ", "Type: ", "Identifier: ", "Capacity: 0.00 GB"}));
}

void TestBottomInfoBar::labelsKeepTheirFontUnderAStyledFrame()
{
    // The main view puts the bar in a frame with a style sheet; the labels must still show
    // the bar's font and both rows must lie inside its 50 pixels.
    QFrame frame;
    frame.setStyleSheet(QStringLiteral("background-image: url(:/images/BotInfoBarBack.PNG)"));
    auto *bar = new CBottomInfoBar;
    auto *layout = new QVBoxLayout(&frame);
    layout->addWidget(bar);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        QCOMPARE(label->font().pixelSize(), 12);
        QVERIFY2(label->geometry().bottom() < bar->height(), qPrintable(label->text()));
        // A label lower than its size hint would cut its letters even while its geometry lies
        // inside the bar.
        QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(label->text()));
    }
}

void TestBottomInfoBar::diskTexts_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shownIdentifier");
    QTest::addColumn<QString>("shownType");
    // The cut starts at a length of four: "ABCDEFG" leaves "EFG", "ABCD" leaves nothing, and "AB"
    // is too short and is shown whole.
    QTest::newRow("identifier loses its first four characters") << "ABCDEFG" << "SCSI" << "EFG" << "SCSI";
    QTest::newRow("identifier of exactly four") << "ABCD" << "SCSI" << "" << "SCSI";
    QTest::newRow("short identifier stays whole") << "AB" << "SCSI" << "AB" << "SCSI";
    QTest::newRow("tab and line break in the type") << "ABCDEFG" << "SCSI\tDisk\nDevice" << "EFG" << "SCSI Disk Device";
}

void TestBottomInfoBar::diskTexts()
{
    QFETCH(QString, identifier);
    QFETCH(QString, type);
    QFETCH(QString, shownIdentifier);
    QFETCH(QString, shownType);
    EngineFixture f;
    f.engine.addDisk(0, 1ull << 30);
    FakeEngine::Disk &second = f.engine.addDisk(1, 8000063ull * 512);
    setText(second.physical.Identifier, identifier.toLatin1().constData());
    setText(second.physical.Type, type.toLatin1().constData());
    setText(second.physical.Model, "ST1000");
    setText(second.physical.Serial, "Z1X2");
    setText(second.physical.Scheme, "MBR");
    QVERIFY(f.load());

    CBottomInfoBar bar;
    // The second argument picks the disk: only positions 0 and 1 exist, yet 5 as the first
    // argument still yields the second disk's texts. Its 8,000,063 sectors of 512 bytes are
    // 4,096,032,256 bytes, or 3.81 GB when divided by 2^30.
    bar.setTheDiskinfo(5, 1);
    QCOMPARE(shown(bar), QStringList({"Model: ST1000", "Serial: Z1X2", "Scheme: MBR", "Type: " + shownType,
                                      "Identifier: " + shownIdentifier, "Capacity: 3.81 GB"}));
}

void TestBottomInfoBar::partitionTexts_data()
{
    QTest::addColumn<PartitionInfo>("record");
    QTest::addColumn<QStringList>("texts");
    const std::u16string data = u"Data";
    // The record's last number here is its unused sectors: 25 of 100 gives 25% unused and 75%
    // used. 100 sectors are 51,200 bytes, 0.0488 MB, shown as 0.05.
    QTest::newRow("formatted, with a letter")
        << FakeEngine::record(0, 1, 63, 100, PSI_NTFS, 'E', data, 25)
        << QStringList({"Used: 0.04 MB   75%", "Size: 0.05 MB   100%", "Status: None", "Unused: 0.01 MB   25%",
                        "Partition: Data(E:) NTFS", ""});
    // 199 of 200 sectors are 99.5% and the remaining one is 0.5%; both round up, so the two
    // percentages add up to 101.
    QTest::newRow("halves round away from zero")
        << FakeEngine::record(0, 1, 63, 200, PSI_FAT32, 'F', data, 1, PC_Primary, PA_Active)
        << QStringList({"Used: 0.10 MB   100%", "Size: 0.10 MB   100%", "Status: Active", "Unused: 0.00 MB   1%",
                        "Partition: Data(F:) FAT32", ""});
    // 2,097,152 sectors are exactly 1 GB. The used and unused halves are given in GB too, so the
    // unit follows the partition's size and not each value.
    QTest::newRow("hidden without a letter")
        << FakeEngine::record(0, 1, 63, 2097152, PSI_HiddenNTFS, 0, data, 1048576, PC_Logical, PA_Hidden)
        << QStringList({"Used: 0.50 GB   50%", "Size: 1.00 GB   100%", "Status: Hidden", "Unused: 0.50 GB   50%",
                        "Partition: Data(*) NTFS(Hidden)", ""});
    QTest::newRow("no letter, not hidden")
        << FakeEngine::record(0, 1, 63, 2048, PSI_FAT16, 0, data, 0)
        << QStringList({"Used: 1.00 MB   100%", "Size: 1.00 MB   100%", "Status: None", "Unused: 0.00 MB   0%",
                        "Partition: Data(None) FAT16", ""});
    // With a length of zero the used and unused shares read 0%, while the size line keeps its
    // fixed 100%.
    QTest::newRow("no size: no percentages to divide")
        << FakeEngine::record(0, 1, 63, 0, PSI_NTFS, 'G', data, 0)
        << QStringList({"Used: 0.00 MB   0%", "Size: 0.00 MB   100%", "Status: None", "Unused: 0.00 MB   0%",
                        "Partition: Data(G:) NTFS", ""});
    QTest::newRow("unallocated shows only its size")
        << FakeEngine::record(0, 1, 63, 4096, PSI_Unallocated) << QStringList({"Size: 2.00 MB", "", "", "", "", ""});
    QTest::newRow("unformatted shows its size and type")
        << FakeEngine::record(0, 1, 63, 4096, PSI_Unformatted, 'H')
        << QStringList({"Size: 2.00 MB", "", "", "Type: Unformatted", "", ""});
}

void TestBottomInfoBar::partitionTexts()
{
    QFETCH(PartitionInfo, record);
    QFETCH(QStringList, texts);
    EngineFixture f;
    // Another record is placed first, so a bar that ignored the position and read the first record
    // would fail.
    f.engine.addDisk(0, 1ull << 30).records = {FakeEngine::record(0, 9, 63, 2048, PSI_NTFS), record};
    QVERIFY(f.load());
    CBottomInfoBar bar;
    bar.setThePartInfo(0, 1);
    QCOMPARE(shown(bar), texts);
}

void TestBottomInfoBar::diskAfterPartitionShowsEveryLabel()
{
    EngineFixture f;
    f.engine.addDisk(0, 1ull << 30).records = {FakeEngine::record(0, 1, 63, 4096, PSI_Unallocated)};
    QVERIFY(f.load());
    CBottomInfoBar bar;
    // The unallocated record leaves five of the six labels without text, which is the state the
    // disk view has to undo.
    bar.setThePartInfo(0, 0);
    bar.setTheDiskinfo(0, 0);
    const QStringList texts = shown(bar);
    // A null QString equals an empty one, so this catches a label left hidden as well as one shown
    // without text.
    QVERIFY(!texts.contains(QString()));
    QCOMPARE(texts.at(0), QString("Model: Fake disk 0"));
    QCOMPARE(texts.at(5), QString("Capacity: 1.00 GB"));
}

void TestBottomInfoBar::droppingThePartitionShowsItsDisk_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("capacity");
    QTest::newRow("partition of the second disk") << 1 << 0 << "Model: Fake disk 1" << "Capacity: 2.00 GB";
    // A record the cache does not hold changes nothing, so the disk shown before stays.
    QTest::newRow("record not in the cache") << 1 << 5 << "Model: Fake disk 0" << "Capacity: 1.00 GB";
}

void TestBottomInfoBar::droppingThePartitionShowsItsDisk()
{
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, model);
    QFETCH(QString, capacity);
    EngineFixture f;
    f.engine.addDisk(0, 1ull << 30).records = {FakeEngine::record(0, 1, 63, 4096, PSI_NTFS)};
    f.engine.addDisk(1, 2ull << 30).records = {FakeEngine::record(1, 1, 63, 4096, PSI_NTFS, 'E', u"DATA", 1024)};
    QVERIFY(f.load());
    CBottomInfoBar bar;
    bar.setThePartInfo(disk, part);
    // The call takes no disk, so the bar has to remember which disk its partition came from. In
    // the second row no partition was accepted, and the bar falls back on disk 0, the one it
    // starts with.
    bar.dropPartInfo();
    const QStringList texts = shown(bar);
    QVERIFY(!texts.contains(QString()));
    QCOMPARE(texts.at(0), model);
    QCOMPARE(texts.at(5), capacity);
}

TESSARY_TEST_CLASS(TestBottomInfoBar)
#include "TestBottomInfoBar.moc"
