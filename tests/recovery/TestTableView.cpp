#include "TableView.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// Choosing a found partition: one row, by the mouse, only rows that show a find, and nothing
// while the search runs.
class TestTableView : public QObject
{
    Q_OBJECT
private slots:
    void choosesOneRowWithAFind();
};

void TestTableView::choosesOneRowWithAFind()
{
    QStandardItemModel model(3, 2);
    model.setItem(0, 0, new QStandardItem("Disk0"));
    model.setItem(1, 0, new QStandardItem("Disk3"));
    model.setItem(2, 0, new QStandardItem(""));  // the placeholder's empty cells
    TableView table;
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setModel(&model);
    table.resize(300, 200);
    table.show();
    QSignalSpy chosen(&table, &TableView::sendSingalToShowNextButton);
    auto click = [&](int row) {
        const QPoint at = row < 0 ? QPoint(5, table.viewport()->height() - 2)
                                  : table.visualRect(model.index(row, 1)).center();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };

    table.setSearching(true);
    click(1);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(table.selectedCount(), 0);
    QVERIFY(table.clickedText().isEmpty());

    table.setSearching(false);
    click(1);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(table.selectedCount(), 1);
    QCOMPARE(table.selectedRowList(), QList<int>{1});
    QCOMPARE(table.clickedText(), QString("Disk3"));

    click(0);
    QCOMPARE(table.selectedRowList(), QList<int>{0});

    // A row without a find, or the space below the rows, chooses nothing.
    click(2);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(table.selectedCount(), 0);
    click(-1);
    QCOMPARE(table.selectedCount(), 0);
    QVERIFY(table.clickedText().isEmpty());
}

TESSARY_TEST_CLASS(TestTableView)
#include "TestTableView.moc"
