/*
 * Works a disk spin box both through its setters and by simulated key strokes, and compares the
 * number on show with the size held in sectors. The _data methods fill tables that QtTest feeds
 * row by row to the test of the same name, which reads them with QFETCH. One MB is 2048 sectors
 * and one GB 2097152; the expected values follow from these. The typing tests wait for an active
 * window with the focus in the box before they send keys.
 */
#include "CDiskSpinBox.h"
#include "TestRegistry.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

// The box shows MB or GB but the dialogs read sectors: a unit switch or a programmatic value
// must never change the stored size, and only the user's typing may.
class TestDiskSpinBox : public QObject
{
    Q_OBJECT
private slots:
    void construction_data();
    void construction();
    void typedValueBecomesSectors_data();
    void typedValueBecomesSectors();
    void programmaticValuesKeepTheSize();
    void unitSwitchesKeepSizeAndBounds();
    void rangeBoundsWhatIsShown();
    void typedPastTheLimits_data();
    void typedPastTheLimits();
};

void TestDiskSpinBox::construction_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("step");
    QTest::newRow("MB") << 1 << 0 << 7.8;
    QTest::newRow("GB") << 2 << 1 << 1.0;
    QTest::newRow("unknown unit keeps the defaults") << 3 << 0 << 1.0;
}

void TestDiskSpinBox::construction()
{
    QFETCH(int, unit);
    QFETCH(int, index);
    QFETCH(double, step);
    // The parent is declared first, so the box is destroyed before it and leaves its child list.
    // The other way round the parent would delete an object on the stack.
    QWidget parent;
    CDiskSpinBox box(&parent, unit);
    // The unit list is a sibling of the box, not its child: it sits at x 82 in the parent, two
    // pixels past the box of width 80.
    QCOMPARE(box.unitBox()->parentWidget(), &parent);
    QCOMPARE(box.unitBox()->currentIndex(), index);
    QCOMPARE(box.unitBox()->itemText(0), QString("MB"));
    QCOMPARE(box.unitBox()->itemText(1), QString("GB"));
    QCOMPARE(box.singleStep(), step);
    QCOMPARE(box.decimals(), 2);
    QCOMPARE(box.geometry(), QRect(0, 0, 80, 20));
    QCOMPARE(box.unitBox()->pos(), QPoint(82, 0));
    QCOMPARE(box.unitBox()->height(), 20);
    QVERIFY(box.unitBox()->width() >= qMax(48, box.unitBox()->sizeHint().width()));

    // An unknown unit converts nothing: the sectors are kept, the shown value is untouched.
    if (unit == 3) {
        box.setDiskRange(0, 4194304);
        box.setDiskSize(2097152);
        QCOMPARE(box.diskSize(), qint64(2097152));
        QCOMPARE(box.value(), 0.0);
    }
}

void TestDiskSpinBox::typedValueBecomesSectors_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("sectors");
    QTest::newRow("1.5 GB") << 2 << "1.5" << qint64(3145728);
    QTest::newRow("1.5 MB") << 1 << "1.5" << qint64(3072);
    // 0.01 * 2048 = 20.48, of which the fraction is dropped.
    QTest::newRow("0.01 MB truncates") << 1 << "0.01" << qint64(20);
}

void TestDiskSpinBox::typedValueBecomesSectors()
{
    QFETCH(int, unit);
    QFETCH(QString, typed);
    QFETCH(qint64, sectors);
    QWidget parent;
    CDiskSpinBox box(&parent, unit);
    box.setDiskRange(0, 41943040);
    box.setDiskSize(0);
    parent.show();
    // A widget has the focus only while its window is active, so both states are awaited before
    // the first key.
    QApplication::setActiveWindow(&parent);
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&parent));
    QTRY_VERIFY(box.hasFocus());

    // Created after the setup, the spy records just the sizes sent while typing. Keys arrive one
    // by one and "1.5" passes through 1 on its way, so the last signal is the one compared.
    QSignalSpy sizes(&box, &CDiskSpinBox::diskSizeChanged);
    box.selectAll();
    QTest::keyClicks(&box, typed);
    QCOMPARE(box.diskSize(), sectors);
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().at(0).toLongLong(), sectors);
}

void TestDiskSpinBox::programmaticValuesKeepTheSize()
{
    QWidget parent;
    CDiskSpinBox box(&parent, 1);
    QSignalSpy sizes(&box, &CDiskSpinBox::diskSizeChanged);
    box.setDiskRange(0, 4194304);
    // 1000 sectors show as 0.49 MB; taking that back would store 1003 sectors.
    box.setDiskSize(1000);
    QCOMPARE(box.value(), 0.49);
    QCOMPARE(box.diskSize(), qint64(1000));
    // The signal too carries the exact sectors, not a size worked back from the two decimals.
    QVERIFY(!sizes.isEmpty());
    QCOMPARE(sizes.last().at(0).toLongLong(), qint64(1000));
}

void TestDiskSpinBox::unitSwitchesKeepSizeAndBounds()
{
    QWidget parent;
    CDiskSpinBox box(&parent, 1);
    box.setDiskRange(16065, 41943040);
    box.setDiskSize(3000000);
    QSignalSpy units(&box, &CDiskSpinBox::diskUnitChanged);

    box.unitBox()->setCurrentIndex(1);
    QCOMPARE(box.unit(), 2);
    QCOMPARE(box.singleStep(), 1.0);
    // 3000000 / 2097152 = 1.4305, shown as 1.43. Taken back, that would be 2998927 sectors, and
    // the MB value below would come out as 1464.32.
    QCOMPARE(box.value(), 1.43);
    QCOMPARE(box.maximum(), 20.0);

    box.unitBox()->setCurrentIndex(0);
    QCOMPARE(box.unit(), 1);
    QCOMPARE(box.singleStep(), 7.8);
    QCOMPARE(box.value(), 1464.84);

    QCOMPARE(box.diskSize(), qint64(3000000));
    QCOMPARE(box.diskMinimum(), qint64(16065));
    QCOMPARE(box.diskMaximum(), qint64(41943040));
    QCOMPARE(units.size(), 2);
    // The signal carries the index in the unit list, 0 or 1, while unit() counts from 1.
    QCOMPARE(units.at(0).at(0).toInt(), 1);
    QCOMPARE(units.at(1).at(0).toInt(), 0);
}

void TestDiskSpinBox::rangeBoundsWhatIsShown()
{
    QWidget parent;
    CDiskSpinBox box(&parent, 2);
    box.setDiskRange(2097152, 4194304);
    QCOMPARE(box.minimum(), 1.0);
    QCOMPARE(box.maximum(), 2.0);
    // 4 GB, twice the maximum on show.
    box.setDiskSize(8388608);
    QCOMPARE(box.value(), 2.0);
    // The stored size is what the caller gave; the box only shows it within its range.
    QCOMPARE(box.diskSize(), qint64(8388608));
}

void TestDiskSpinBox::typedPastTheLimits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("sectors");

    // GB, from 1 GiB to 9.21 GiB (19,314,769 sectors, shown as 9.21).
    const qint64 top = 19314769;
    // 9.21 * 2097152 = 19314769.92, which cut to whole sectors is the top itself.
    QTest::newRow("9.5 past the top, Tab") << "9.5" << int(Qt::Key_Tab) << "9.21" << top;
    QTest::newRow("99999 past the top, Return") << "99999" << int(Qt::Key_Return) << "9.21" << top;
    QTest::newRow("15.5 past the top, Tab") << "15.5" << int(Qt::Key_Tab) << "9.21" << top;
    QTest::newRow("0.5 under the bottom, Tab") << "0.5" << int(Qt::Key_Tab) << "1.00" << qint64(2097152);
    QTest::newRow("negative, Return") << "-3" << int(Qt::Key_Return) << "1.00" << qint64(2097152);
    QTest::newRow("in range, Tab") << "2.5" << int(Qt::Key_Tab) << "2.50" << qint64(5242880);
}

// QDoubleSpinBox drops the key that passes the maximum, and the digits after it make another
// number ("9.5" became ".5"). Every typed key stays, and the edit ends at the nearest limit.
void TestDiskSpinBox::typedPastTheLimits()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QString, shown);
    QFETCH(qint64, sectors);
    QWidget parent;
    CDiskSpinBox box(&parent, 2);
    box.setDiskRange(2097152, 19314769);
    // The starting 2 GB differs from each expected result, so no row can pass on the old size.
    box.setDiskSize(4194304);
    parent.show();
    QApplication::setActiveWindow(&parent);
    box.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&parent));
    QTRY_VERIFY(box.hasFocus());

    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&box, typed);
    // Compared before Tab or Return, because these end the edit and bring the value into range.
    QCOMPARE(box.cleanText(), typed);
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(box.cleanText(), shown);
    QCOMPARE(box.diskSize(), sectors);
    // Return ends the edit and keeps the focus; Tab hands it on.
    QCOMPARE(box.hasFocus(), key == Qt::Key_Return);
}

TESSARY_TEST_CLASS(TestDiskSpinBox)
#include "TestDiskSpinBox.moc"
