/*
 * Compares the sizes and field offsets of the engine's record types with fixed numbers, then fills
 * one record and looks at its raw bytes. The numbers are written out by hand and not derived from
 * the types, so adding, moving or widening a field fails a row here.
 */
#include "EngineInterface.h"
#include "TestRegistry.h"

#include <QtTest>

// The records cross a library boundary as raw bytes: a field at the wrong offset would make
// the program and the engine read each other's numbers as garbage.
class TestEngineRecords : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void partitionInfoBytes();
};

void TestEngineRecords::layout_data()
{
    QTest::addColumn<qulonglong>("actual");
    QTest::addColumn<qulonglong>("expected");
    // Both values are widened to one type, since size_t is not the same type on every platform and
    // the columns need an exact match.
    auto row = [](const char *name, size_t actual, size_t expected) {
        QTest::newRow(name) << qulonglong(actual) << qulonglong(expected);
    };
    row("PartitionInfo size", sizeof(PartitionInfo), 579);
    row("PartitionInfo part_num", offsetof(PartitionInfo, part_num), 37);
    // Packing shows here: part_num takes bytes 37 to 40 and disk_num follows at 41, where normal
    // alignment would have left gaps.
    row("PartitionInfo disk_num", offsetof(PartitionInfo, disk_num), 41);
    row("PartitionInfo FreeSectors", offsetof(PartitionInfo, FreeSectors), 50);
    row("PartitionInfo label", offsetof(PartitionInfo, VolumeLabel), 59);
    row("DiskGeometryInfo size", sizeof(DiskGeometryInfo), 28);
    row("DiskGeometryInfo DiskSize", offsetof(DiskGeometryInfo, DiskSize), 20);
    row("DiskIdEntry size", sizeof(DiskIdEntry), 12);
    row("DiskPhysicalInfo size", sizeof(DiskPhysicalInfo), 1316);
    row("DiskPhysicalInfo Scheme", offsetof(DiskPhysicalInfo, Scheme), 1048);
    row("CreatePartitionParam size", sizeof(CreatePartitionParam), 293);
    row("CreatePartitionParam label", offsetof(CreatePartitionParam, PartitionVolume), 33);
    row("CopyPartitionParam letter", offsetof(CopyPartitionParam, PartitionDriver), 552);
    row("FormatPartitionParam size", sizeof(FormatPartitionParam), 268);
    row("ConvertPartitionParam size", sizeof(ConvertPartitionParam), 268);
    // Five bytes prove that no padding is added at the end either.
    row("RemovePartitionParam size", sizeof(RemovePartitionParam), 5);
    row("label character", sizeof(char16_t), 2);
}

void TestEngineRecords::layout()
{
    QFETCH(qulonglong, actual);
    QFETCH(qulonglong, expected);
    QCOMPARE(actual, expected);
}

// Numbers are little-endian and unaligned inside the packed record.
void TestEngineRecords::partitionInfoBytes()
{
    // Starting from zeros makes the bytes that are not set below predictable.
    PartitionInfo info{};
    info.part_num = 0x04030201;
    info.FreeSectors = -1;
    info.VolumeLabel[0] = u'D';
    const auto *bytes = reinterpret_cast<const unsigned char *>(&info);
    QCOMPARE(int(bytes[37]), 1);
    // The lowest byte comes first, so bytes 37 to 40 hold 1, 2, 3 and 4.
    QCOMPARE(int(bytes[40]), 4);
    QCOMPARE(int(bytes[50]), 0xff);
    // Bytes 50 and 57 are the two ends of the eight-byte free count.
    QCOMPARE(int(bytes[57]), 0xff);
    QCOMPARE(int(bytes[59]), int('D'));
    // The upper half of the two-byte letter D.
    QCOMPARE(int(bytes[60]), 0);
}

TESSARY_TEST_CLASS(TestEngineRecords)
#include "TestEngineRecords.moc"
