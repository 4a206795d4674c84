/*
 * Fills the model with hand-made finds and compares the text of its cells. Each test loads a fake
 * engine with two disks before it creates the model, because capacities depend on the disk's
 * sector size and the free letters come from the engine. The finds are then passed with a separate
 * count, which may be larger than the number of records.
 */
#include "../widgets/EngineFixture.h"
#include "CCommFunction.h"
#include "ModelView.h"
#include "TestRegistry.h"

#include <QtTest>

// The table of found partitions: one row per find in the engine's order, the free letters
// handed out by row, sizes in the disk's own sector size.
class TestModelView : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowTheFinds();
    void capacityUnit_data();
    void capacityUnit();
    void countAheadOfTheCopyReadsNoFurther();
};

namespace {

QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c)
        cells << model.index(row, c).data().toString();
    return cells;
}

struct ModelFixture {
    EngineFixture f;
    ModelFixture()
    {
        f.engine.addDisk(0, 8ull << 30);
        FakeEngine::Disk &big = f.engine.addDisk(1, 8ull << 30);
        // Both disks have the same capacity but different sector sizes, so a size computed with
        // the wrong disk's sectors shows up.
        big.geometry.BytesPerSector = 4096;
        // D: and E: are free.
        f.engine.freeLetterMask = (1u << 3) | (1u << 4);
    }
};

} // namespace

void TestModelView::rowsFollowTheFinds()
{
    ModelFixture fx;
    QVERIFY(fx.f.load());
    ModelView model;
    // An unfilled model already has one row; the fill below takes it over, giving three rows and
    // not four.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Disk"));
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x81);

    const QVector<PartitionInfo> finds{
        FakeEngine::record(0, 0, 2048, 40960, PSI_FAT16, 0, u"FIRST"),
        FakeEngine::record(1, 0, 4096, 2048, PSI_NTFS),
        FakeEngine::record(0, 0, 9000, 100, 0x83, 'Q'),
    };
    model.setFoundPartitions(finds, 3);
    QCOMPARE(model.rowCount(), 3);
    // 40960 sectors of 512 bytes are 20 MB; the third find's 100 sectors are 51200 bytes, about
    // 0.049 MB, shown rounded.
    QCOMPARE(rowTexts(model, 0), (QStringList{"Disk0", "D:", "FIRST", "20.00 MB", "FAT16", "2048"}));
    QCOMPARE(rowTexts(model, 1), (QStringList{"Disk1", "E:", "", "8.00 MB", "NTFS", "4096"}));
    // Two free letters for three finds: the third row shows only the record's own letter.
    QCOMPARE(rowTexts(model, 2), (QStringList{"Disk0", "Q:", "", "0.05 MB", "Unknown", "9000"}));
    QVERIFY(!model.item(0, 1)->icon().isNull());
    QVERIFY(!(model.item(2, 5)->flags() & Qt::ItemIsEditable));
    // Holds the letters handed out, not the Q: that came with a record.
    QCOMPARE(model.getDriveLetterList(), (QVector<QString>{"D:", "E:"}));

    // A later fill with fewer finds (a new search) leaves the rows after them to the caller.
    model.removeFoundRows();
    QCOMPARE(model.rowCount(), 0);
    model.setFoundPartitions({FakeEngine::record(12, 0, 4096, 2048, PSI_NTFS)}, 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QString("Disk12"));
}

void TestModelView::capacityUnit_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<qint64>("sectors");
    QTest::addColumn<QString>("text");
    // 2097151 * 512 bytes is one sector below a GB. The unit follows the exact size, so the text
    // stays in MB although rounding already gives 1024.00.
    QTest::newRow("one sector short of a GB") << 0 << qint64(2097151) << "1024.00 MB";
    QTest::newRow("a GB") << 0 << qint64(2097152) << "1.00 GB";
    QTest::newRow("4096-byte sectors") << 1 << qint64(262144) << "1.00 GB";
}

void TestModelView::capacityUnit()
{
    QFETCH(int, disk);
    QFETCH(qint64, sectors);
    QFETCH(QString, text);
    ModelFixture fx;
    QVERIFY(fx.f.load());
    ModelView model;
    model.setFoundPartitions({FakeEngine::record(uint32_t(disk), 0, 2048, quint64(sectors), PSI_FAT32)}, 1);
    QCOMPARE(model.index(0, 3).data().toString(), text);
}

void TestModelView::countAheadOfTheCopyReadsNoFurther()
{
    ModelFixture fx;
    QVERIFY(fx.f.load());
    ModelView model;
    // The count says three but the vector holds one record: the fill has to stop at the vector's
    // end.
    model.setFoundPartitions({FakeEngine::record(0, 0, 2048, 4096, PSI_FAT32)}, 3);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCountWritten(), 1);
    QCOMPARE(model.index(0, 5).data().toString(), QString("2048"));
}

TESSARY_TEST_CLASS(TestModelView)
#include "TestModelView.moc"
