/*
 * Drives the disk table through a fake engine and checks the rows, cell texts, selection and
 * signals that come out of it. The fixture loads the fake disks, refills the one model shared
 * through CModelSaveData::instance(), then creates the view and logs its signals as strings in
 * order of emission. Tests press or select rows and compare that log and the model with literal
 * expectations. The last test builds its own view and bar and connects them, to check that
 * selection travels correctly both ways.
 */
#include "CBottomInfoBar.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskInfoTableView.h"
#include "CDiskWidget.h"
#include "CModelSaveData.h"
#include "EngineFixture.h"
#include "TestRegistry.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Disk 0 with three records and disk 1 with two: rows 0 (Disk0), 1-3, 4 (Disk1), 5-6.
struct TableFixture {
    // Members are destroyed in reverse order, so the engine fixture outlives the view.
    EngineFixture f;
    std::unique_ptr<CDiskInfoTableView> view;
    // Emission log in the form name(arg,arg). Tests compare the whole list, so both the order and
    // the absence of extra signals are checked.
    QStringList events;

    TableFixture()
    {
        // Each start is the previous start plus length: 63 + 4194304 = 4194367, and 4194367 + 4096
        // = 4198463. The number after the label is the free sector count, so E with 1024 free of
        // 2048 sectors comes out as 0.50 MB used and 0.50 MB unused.
        f.engine.addDisk(0, 1ull << 30).records = {
            // 2 GiB with 100 MiB used.
            FakeEngine::record(0, 1, 63, 4194304, PSI_NTFS, 'C', u"System", 4194304 - 204800, PC_Primary, PA_Active | PA_System),
            FakeEngine::record(0, 2, 4194367, 4096, PSI_Unallocated),
            FakeEngine::record(0, 3, 4198463, 2048, PSI_HiddenNTFS, 'E', u"Secret", 1024)};
        // Backup has 512 of 2048 sectors free, giving 0.75 MB used; Old has none free, so it is
        // full at 1.00 MB.
        f.engine.addDisk(1, 512ull << 20).records = {
            FakeEngine::record(1, 1, 63, 2048, PSI_FAT32, 0, u"Backup", 512, PC_Logical),
            FakeEngine::record(1, 2, 2111, 2048, PSI_FAT16, 'F', u"Old", 0, PC_Primary, PA_Hidden)};
    }

    // Returns false if loading fails, so callers wrap it in QVERIFY. Changes to the fake disks
    // that the first load should see must be made before this call.
    bool build()
    {
        if (!f.load())
            return false;
        // The model is shared by the whole process and may still hold an earlier test's rows, so
        // it is refilled after loading and before the view exists.
        CModelSaveData::instance()->reloadModel();
        view.reset(new CDiskInfoTableView);
        view->resize(900, 400);
        view->show();
        CDiskInfoTableView *v = view.get();
        // Makes a slot for signals whose arguments are all numbers. Qt passes a functor as many
        // signal arguments as it accepts, so the parameter pack receives all of them and the log
        // shows the full signature.
        auto record = [this](const QString &name) {
            return [this, name](auto... values) {
                QStringList parts;
                (parts << ... << QString::number(values));
                events << name + "(" + parts.join(",") + ")";
            };
        };
        QObject::connect(v, &CDiskInfoTableView::changeInfo, v, record("changeInfo"));
        QObject::connect(v, &CDiskInfoTableView::singnalChangePartInfo, v, record("singnalChangePartInfo"));
        QObject::connect(v, &CDiskInfoTableView::notifyToolbar, v, record("notifyToolbar"));
        QObject::connect(v, &CDiskInfoTableView::notifyDiskbar, v, record("notifyDiskbar"));
        QObject::connect(v, &CDiskInfoTableView::setNotifyToDisk, v, record("setNotifyToDisk"));
        // The two menu signals carry a QPoint, which QString::number cannot take and which depends
        // on the window position, so they get their own slots that leave the point out.
        QObject::connect(v, &CDiskInfoTableView::popupMenu, v, [this](int32_t, QPoint) { events << "popupMenu"; });
        QObject::connect(v, &CDiskInfoTableView::popupDiskMenu, v,
                         [this](int32_t row, QPoint) { events << QString("popupDiskMenu(%1)").arg(row); });
        QObject::connect(v, &CDiskInfoTableView::sendToOpenExplore, v, [this] { events << "sendToOpenExplore"; });
        return true;
    }

    // Sends the event straight to the viewport, because visualRect gives viewport coordinates.
    // sendEvent is synchronous, so the log and selection are up to date on return. The row must be
    // within the visible area.
    void press(int row, Qt::MouseButton button, QEvent::Type type = QEvent::MouseButtonPress)
    {
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }

    QString text(int row, int column) const
    {
        const QStandardItem *item = CModelSaveData::instance()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    // Gives -1 both for no selection and for more than one selected row.
    int selectedRow() const
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.at(0).row() : -1;
    }
};

} // namespace

// Qt Test finds the tests through the private slots, and a slot with the _data suffix supplies the
// rows for the test of the same name.
class TestDiskInfoTable : public QObject
{
    Q_OBJECT
private slots:
    void rowArithmetic();
    void columnTexts_data();
    void columnTexts();
    void headerAndLook();
    void clickSignals_data();
    void clickSignals();
    void pressOutsideTheRows();
    void setSelectRowComesFromTheBars();
    void doubleClickOpensExplore();
    void reloadFollowsTheCache();
    void brokenLengthStopsFilling();
    void tableAndBarAgreeAcrossAMissingBlock();
};

void TestDiskInfoTable::rowArithmetic()
{
    TableFixture t;
    QVERIFY(t.build());
    QCOMPARE(CModelSaveData::instance()->rowCount(), 7);
    QCOMPARE(t.view->diskRow(0), 0);
    QCOMPARE(t.view->diskRow(1), 4);
    const int diskOf[] = {0, 0, 0, 0, 1, 1, 1};
    for (int row = 0; row < 7; ++row)
        QCOMPARE(t.view->getDiskOfRow(row), diskOf[row]);
    // Rows outside the table answer 0, the same as a row of disk 0, so callers cannot use the
    // result to detect a bad row.
    QCOMPARE(t.view->getDiskOfRow(7), 0);
    QCOMPARE(t.view->getDiskOfRow(-1), 0);
}

void TestDiskInfoTable::columnTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("texts");
    const QString none = "<none>";
    // The size is the one given to addDisk, not a sum of records: disk 0 shows 1.00 GB although
    // its first record alone is 2 GiB.
    QTest::newRow("disk row in GB") << 0 << QStringList({"Disk0 1.00 GB", none, none, none, none, none, none});
    QTest::newRow("disk row in MB") << 4 << QStringList({"Disk1 512.00 MB", none, none, none, none, none, none});
    // Used space keeps the unit of the size: 204800 sectors are 100 MiB, and 100 / 1024 rounds to
    // 0.10 GB rather than showing as 100.00 MB.
    QTest::newRow("lettered partition; used in the partition's unit")
        << 1 << QStringList({"C:   System", "NTFS", "2.00 GB", "0.10 GB", "1.90 GB", "Active,System", "Primary"});
    QTest::newRow("unallocated: used and unused trade places")
        << 2 << QStringList({"*", "Unallocated", "2.00 MB", "0.00 MB", "2.00 MB", "None", "Primary"});
    // The star replaces the letter E. The prefix before the label is five characters wide in each
    // labelled row, whether it holds a letter, a star or only spaces. Hiding by type shows in the
    // Type column and leaves Status at None.
    QTest::newRow("hidden type with a letter") << 3 << QStringList({"*    Secret", "NTFS(Hidden)", "1.00 MB", "0.50 MB", "0.50 MB", "None", "Primary"});
    QTest::newRow("no letter") << 5 << QStringList({"     Backup", "FAT32", "1.00 MB", "0.75 MB", "0.25 MB", "None", "Logical"});
    // Hiding by attribute is the reverse case: Type stays plain FAT16 and Status says Hidden,
    // while the star still replaces the letter F.
    QTest::newRow("hidden attribute") << 6 << QStringList({"*    Old", "FAT16", "1.00 MB", "1.00 MB", "0.00 MB", "Hidden", "Primary"});
}

void TestDiskInfoTable::columnTexts()
{
    QFETCH(int, row);
    QFETCH(QStringList, texts);
    TableFixture t;
    QVERIFY(t.build());
    QStringList actual;
    for (int column = 0; column < 7; ++column)
        actual << t.text(row, column);
    QCOMPARE(actual, texts);

    const QStandardItem *first = CModelSaveData::instance()->item(row, 0);
    const bool diskRow = row == 0 || row == 4;
    // 75 and 50 are QFont::Bold and QFont::Normal on the Qt 5 weight scale, so disk rows are bold.
    QCOMPARE(first->font().weight(), diskRow ? 75 : 50);
    QCOMPARE(first->font().pointSizeF(), 8.8);
    // Disk rows have an item in column 0 only, so reading columns 2 and 6 there would dereference
    // null.
    if (!diskRow) {
        QVERIFY(!first->icon().isNull());
        QCOMPARE(CModelSaveData::instance()->item(row, 2)->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(first->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(!CModelSaveData::instance()->item(row, 6)->isEditable());
    }
}

void TestDiskInfoTable::headerAndLook()
{
    TableFixture t;
    QVERIFY(t.build());
    QStringList headers;
    for (int column = 0; column < 7; ++column)
        headers << CModelSaveData::instance()->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, QStringList({"Partition", "Type", "Size", "Used", "Unused", "Status", "Pri/Log"}));
    QCOMPARE(CModelSaveData::instance()->horizontalHeaderItem(0)->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(CModelSaveData::instance()->horizontalHeaderItem(3)->textAlignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(t.view->horizontalHeader()->height(), 22);
    QVERIFY(!t.view->verticalHeader()->isVisible());
    QCOMPARE(t.view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(t.view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(t.view->focusPolicy(), Qt::NoFocus);
    for (int row = 0; row < 7; ++row)
        QCOMPARE(t.view->rowHeight(row), 18);
}

void TestDiskInfoTable::clickSignals_data()
{
    QTest::addColumn<int>("row");
    // Stored as int, and cast back in clickSignals, so that the column uses a type the meta-type
    // system already knows.
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("events");
    // A disk row reports its table row and disk to changeInfo, and a toolbar triple that ends in
    // 0,0.
    QTest::newRow("left on a disk row") << 4 << int(Qt::LeftButton)
                                        << QStringList({"changeInfo(4,1)", "setNotifyToDisk(1)", "notifyToolbar(1,0,0)"});
    QTest::newRow("right on a disk row") << 4 << int(Qt::RightButton)
                                         << QStringList({"changeInfo(4,1)", "setNotifyToDisk(1)", "notifyToolbar(1,0,0)", "popupDiskMenu(4)"});
    // The two signals count differently: row 5 is the first record of disk 1, so the bar gets
    // index 0 while the toolbar gets 1, followed by a flag of 1 for a partition row. Row 3
    // likewise gives 2 and 3.
    QTest::newRow("left on a partition row") << 5 << int(Qt::LeftButton) << QStringList({"notifyDiskbar(1,0)", "notifyToolbar(1,1,1)"});
    // The menu signal comes last, after the bar and toolbar have been told of the new selection.
    QTest::newRow("right on a partition row") << 3 << int(Qt::RightButton)
                                              << QStringList({"notifyDiskbar(0,2)", "notifyToolbar(0,3,1)", "popupMenu"});
    QTest::newRow("middle button does nothing") << 5 << int(Qt::MiddleButton) << QStringList();
}

void TestDiskInfoTable::clickSignals()
{
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(QStringList, events);
    TableFixture t;
    QVERIFY(t.build());
    t.press(row, Qt::MouseButton(button));
    QCOMPARE(t.events, events);
    // A button that emits nothing must also leave the selection untouched.
    QCOMPARE(t.selectedRow(), events.isEmpty() ? -1 : row);
    if (!events.isEmpty())
        QVERIFY(t.view->styleSheet().contains("selection-background-color:rgb(192, 230, 255)"));
}

void TestDiskInfoTable::pressOutsideTheRows()
{
    TableFixture t;
    QVERIFY(t.build());
    // Rows are 18 pixels high, so 60 below the top of the last row is 42 past its bottom edge, yet
    // still inside the 400 pixel high view. The right button is used because on a row it would
    // open a menu.
    const QPoint below(10, t.view->rowViewportPosition(6) + 60);
    QMouseEvent event(QEvent::MouseButtonPress, below, t.view->viewport()->mapToGlobal(below), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(t.view->viewport(), &event);
    QVERIFY(t.events.isEmpty());
    QCOMPARE(t.selectedRow(), -1);
}

void TestDiskInfoTable::setSelectRowComesFromTheBars()
{
    TableFixture t;
    QVERIFY(t.build());
    // Arguments are the disk and the zero-based record, so the row is 4 + 1 + 1 = 6. notifyDiskbar
    // is absent from the expected log: a selection that came from the bar is not sent back to it.
    t.view->setSelectRow(1, 1);
    QCOMPARE(t.selectedRow(), 6);
    QCOMPARE(t.events, QStringList({"notifyToolbar(1,2,1)", "singnalChangePartInfo(1,1)"}));
    t.events.clear();
    // A record of -1 means the disk itself, which the same sum maps to 4 - 1 + 1 = 4.
    t.view->setSelectRow(1, -1);
    QCOMPARE(t.selectedRow(), 4);
    QCOMPARE(t.events, QStringList({"notifyToolbar(1,0,0)", "changeInfo(4,1)"}));
}

void TestDiskInfoTable::doubleClickOpensExplore()
{
    TableFixture t;
    QVERIFY(t.build());
    // Only the double-click event is sent, without the press that precedes it in real use, so no
    // selection signals appear in the log.
    t.press(0, Qt::LeftButton, QEvent::MouseButtonDblClick);
    QCOMPARE(t.events, QStringList({"sendToOpenExplore"}));
}

void TestDiskInfoTable::reloadFollowsTheCache()
{
    TableFixture t;
    QVERIFY(t.build());
    // Disk 0 loses two records, and disk 1 grows to 330: rows past 300 keep the same height.
    t.f.engine.disks[0].records.resize(1);
    std::vector<PartitionInfo> many;
    for (uint32_t i = 0; i < 330; ++i)
        many.push_back(FakeEngine::record(1, i + 1, 63 + i * 2048, 2048, PSI_NTFS));
    // The records are contiguous and all on disk 1, giving rows 3 to 332 below its disk row at 2.
    t.f.engine.disks[1].records = many;
    // The binding fetches the changed disks first, and the model is then rebuilt from the result.
    // The view is not recreated, so it has to follow the shared model.
    t.f.binding->getDisk_PartInfo();
    CModelSaveData::instance()->reloadModel();

    QCOMPARE(CModelSaveData::instance()->rowCount(), 2 + 1 + 330);
    QCOMPARE(t.text(2, 0), QString("Disk1 512.00 MB"));
    QCOMPARE(t.view->diskRow(1), 2);
    QCOMPARE(t.view->getDiskOfRow(3), 1);
    QCOMPARE(t.view->rowHeight(320), 18);
    // Row 3 used to be the third record of disk 0, so a stale row mapping would report
    // notifyDiskbar(0,2) here.
    t.press(3, Qt::LeftButton);
    QCOMPARE(t.events, QStringList({"notifyDiskbar(1,0)", "notifyToolbar(1,1,1)"}));
}

void TestDiskInfoTable::brokenLengthStopsFilling()
{
    TableFixture t;
    // Set before build() so the first load already sees it. 2^63 sectors times 512 bytes does not
    // fit in 64 bits.
    t.f.engine.disks[0].records[1].PartitionLength = 1ull << 63;
    QVERIFY(t.build());
    // The rows are all still there, but filling ends at the bad record: row 1 has its text, while
    // row 2 and the rows checked after it hold empty items, including the row of disk 1.
    QCOMPARE(CModelSaveData::instance()->rowCount(), 7);
    QCOMPARE(t.text(1, 0), QString("C:   System"));
    QCOMPARE(t.text(2, 0), QString());
    QCOMPARE(t.text(3, 1), QString());
    QCOMPARE(t.text(4, 0), QString());
}

// The table and a bar wired as the main window wires them. The free region of one cylinder
// has a row but no block, so the bar's blocks and the table's rows number differently.
void TestDiskInfoTable::tableAndBarAgreeAcrossAMissingBlock()
{
    EngineFixture f;
    // The free region is 16065 sectors, or 255 heads times 63 sectors. That is 8225280 bytes, the
    // 7.84 MB expected from the information bar below.
    f.engine.addDisk(0, 8000063ull * 512).records = {
        FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System", 1000000),
        FakeEngine::record(0, 2, 2000063, 16065, PSI_Unallocated),
        FakeEngine::record(0, 3, 2016128, 2000000, PSI_FAT32, 'D', u"Data", 1000000)};
    QVERIFY(f.load());
    CModelSaveData::instance()->reloadModel();
    CDiskInfoTableView view;
    view.resize(900, 300);
    view.show();
    CDiskBar bar;
    bar.resize(801, 80);
    bar.show();
    bar.setDisk(0, f.binding->getDiskPartList().at(0));
    // Three records give two blocks, so block 1 stands for record 2 and table row 3.
    QCOMPARE(bar.m_widgets.size(), 2);
    // Connected after setDisk, so nothing the bar emits while being filled can reach the table.
    connect(&view, &CDiskInfoTableView::notifyDiskbar, &bar, &CDiskBar::WidgetFocusedIndex);
    connect(&view, &CDiskInfoTableView::setNotifyToDisk, &bar, &CDiskBar::BarLabelFocused);
    connect(&bar, &CDiskBar::FocusWidget, &view, &CDiskInfoTableView::setSelectRow);
    connect(bar.m_label, &CDiskBarLabel::FocusMe, &view, &CDiskInfoTableView::setSelectRow);

    CBottomInfoBar *info = CBottomInfoBar::instance();
    auto selectedRow = [&view] {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.at(0).row() : -1;
    };
    auto press = [&view](int row) {
        const QPoint at = view.visualRect(view.model()->index(row, 1)).center();
        QMouseEvent event(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    };

    // The row after the missing block selects the block that shows its record.
    press(3);
    QCOMPARE(bar.focusedWidget(), bar.m_widgets.at(1));
    QCOMPARE(selectedRow(), 3);
    QCOMPARE(info->cellLabel(1, 1)->text(), QString("Partition: Data(D:) FAT32"));

    // The small free region's own row: no block is marked, the information bar follows.
    press(2);
    QCOMPARE(selectedRow(), 2);
    QVERIFY(!bar.m_widgets.at(1)->m_selected);
    QCOMPARE(info->cellLabel(0, 0)->text(), QString("Size: 7.84 MB"));
    QVERIFY(info->cellLabel(1, 1)->isHidden());

    // From the bar back to the table: the block's record, not its place in the bar.
    bar.m_widgets.at(1)->selectWidget();
    QCOMPARE(selectedRow(), 3);
    bar.m_widgets.at(0)->selectWidget();
    QCOMPARE(selectedRow(), 1);
    QCOMPARE(info->cellLabel(1, 1)->text(), QString("Partition: System(C:) NTFS"));

    // Pressing the bar's caption stands for the whole disk, so the table goes to the disk row and
    // the information bar shows the model instead of a partition.
    QMouseEvent caption(QEvent::MouseButtonPress, QPoint(5, 5), bar.m_label->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar.m_label, &caption);
    QCOMPARE(selectedRow(), 0);
    QVERIFY(info->cellLabel(0, 0)->text().startsWith("Model: "));
}

// The moc output is included after this because the Q_OBJECT class is defined in a source file;
// without it the meta-object code would be missing at link time.
TESSARY_TEST_CLASS(TestDiskInfoTable)
#include "TestDiskInfoTable.moc"
