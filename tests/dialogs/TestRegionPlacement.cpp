/*
 * Checks the arithmetic of RegionPlacement, which divides a region into space before, partition
 * length and space after. Each data row names one change and the three numbers it must leave; the
 * test builds the same starting placement anew, applies the change and compares. The parts must
 * still add up to the region afterwards, so what one gains the others give up.
 */
#include "RegionPlacement.h"
#include "TestRegistry.h"

#include <QtTest>

class TestRegionPlacement : public QObject
{
    Q_OBJECT
private slots:
    void changesKeepTheRegionWhole_data();
    void changesKeepTheRegionWhole();
};

void TestRegionPlacement::changesKeepTheRegionWhole_data()
{
    // Every row starts from the region 1000 .. 2000: 100 free, 500 of partition, 400 free.
    QTest::addColumn<QString>("change");  // "length", "before", "after" typed; "drag" with a start
    // For a drag this is a position, not an offset: 1200 in a region starting at 1000 means 200
    // before.
    QTest::addColumn<qint64>("value");
    // Read only by the drag rows; the others pass 0.
    QTest::addColumn<qint64>("dragLength");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("after");
    // What setLength() returned. The other changes leave it false, even where the start does
    // shift.
    QTest::addColumn<bool>("startMoved");

    QTest::newRow("shorter length keeps the start") << "length" << qint64(300) << qint64(0) << qint64(100)
                                                    << qint64(300) << qint64(600) << false;
    QTest::newRow("longer length within the space after")
        << "length" << qint64(800) << qint64(0) << qint64(100) << qint64(800) << qint64(100) << false;
    // From 1100 there are 900 up to the end, so 950 uses all of that and takes 50 from the space
    // before, which drops from 100 to 50.
    QTest::newRow("length past the space after grows left")
        << "length" << qint64(950) << qint64(0) << qint64(50) << qint64(950) << qint64(0) << true;
    QTest::newRow("length beyond the region is the region")
        << "length" << qint64(5000) << qint64(0) << qint64(0) << qint64(1000) << qint64(0) << true;
    // The length stays 500, so the room is 100 + 400 = 500 and the typed 900 is cut to that.
    QTest::newRow("space before beyond the room stops at it")
        << "before" << qint64(900) << qint64(0) << qint64(500) << qint64(500) << qint64(0) << false;
    // The space after falls from 400 to 100, and the 300 released goes before: 100 + 300 = 400.
    QTest::newRow("space after taken from before") << "after" << qint64(100) << qint64(0) << qint64(400)
                                                   << qint64(500) << qint64(100) << false;
    QTest::newRow("negative space after is none") << "after" << qint64(-5) << qint64(0) << qint64(500)
                                                  << qint64(500) << qint64(0) << false;
    QTest::newRow("drag inside the region") << "drag" << qint64(1200) << qint64(300) << qint64(200) << qint64(300)
                                            << qint64(500) << false;
    // Here the start is kept and the length gives way: 2000 - 1900 leaves 100 of the 500.
    QTest::newRow("drag reported past the end is held inside")
        << "drag" << qint64(1900) << qint64(500) << qint64(900) << qint64(100) << qint64(0) << false;
    // Here the length is kept and the start gives way: it moves from 900 up to 1000, leaving 1000
    // - 200 = 800 after.
    QTest::newRow("drag reported before the start is held inside")
        << "drag" << qint64(900) << qint64(200) << qint64(0) << qint64(200) << qint64(800) << false;
}

void TestRegionPlacement::changesKeepTheRegionWhole()
{
    QFETCH(QString, change);
    QFETCH(qint64, value);
    QFETCH(qint64, dragLength);
    QFETCH(qint64, before);
    QFETCH(qint64, length);
    QFETCH(qint64, after);
    QFETCH(bool, startMoved);

    // Start, end, then the three parts, which must fill the region: 100 + 500 + 400 = 2000 - 1000.
    RegionPlacement place(1000, 2000, 100, 500, 400);
    bool moved = false;
    if (change == "length")
        moved = place.setLength(value);
    else if (change == "before")
        place.setBefore(value);
    else if (change == "after")
        place.setAfter(value);
    else
        place.follow(value, dragLength);

    QCOMPARE(place.before(), before);
    QCOMPARE(place.length(), length);
    QCOMPARE(place.after(), after);
    QCOMPARE(moved, startMoved);
    QCOMPARE(place.before() + place.length() + place.after(), place.end() - place.start());
    QCOMPARE(place.partitionStart(), 1000 + before);
    QCOMPARE(place.room(), before + after);
}

TESSARY_TEST_CLASS(TestRegionPlacement)
#include "TestRegionPlacement.moc"
