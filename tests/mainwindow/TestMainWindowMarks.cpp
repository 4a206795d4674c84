#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskLayoutMain.h"
#include "CDiskWidget.h"
#include "CLeftTreeWidget.h"
#include "CMainWindow.h"
#include "MainWindowBench.h"
#include "TestRegistry.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QToolBar>
#include <QtTest>

namespace {

const QColor kNormalCaption(178, 185, 220);

// A left click where the user points at w, through the window as the platform delivers it.
void clickAt(QWidget *w, QPoint local)
{
    QWindow *window = w->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), local));
}

CDiskBar *barOf(CMainWindow *window, int disk)
{
    return windowChild<CDiskLayoutMain>(window)->getDiskBarList().value(disk);
}

} // namespace

// What the window marks as chosen goes when the choice does: an operation-panel entry once the
// window it opened is closed, a disk's caption once Discard has rebuilt the map.
class TestMainWindowMarks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void panelEntryUnmarkedAfterItsWindow();
    void discardLeavesNoCaptionMarked();

private:
    MainWindowBench *b = nullptr;
};

void TestMainWindowMarks::init()
{
    b = MainWindowBench::get();
    if (!b)
        QSKIP("this process made its main window over another engine");
    b->reset();
    b->engine.actionMask = AF_Resize | AF_Move | AF_Format | AF_Delete;
}

void TestMainWindowMarks::panelEntryUnmarkedAfterItsWindow()
{
    CDiskWidget *data = barOf(b->window, 0)->m_widgets.value(1);
    QVERIFY(data);
    clickAt(data, data->rect().center());
    CLeftTreeWidget *tree = CLeftTreeWidget::instance();
    QTreeWidgetItem *format = tree->entryItem(CLeftTreeWidget::FormatEntry);
    QTRY_VERIFY(!format->isHidden());

    QString opened;
    CWindowOpener::setHandler([&opened, format](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
        // While its window is open, the entry shows what was chosen.
        opened = r.windowClass + (format->isSelected() ? " from the marked entry" : "");
        return 0;
    });
    clickAt(tree->viewport(), tree->visualItemRect(format).center());
    QCOMPARE(opened, QString("CFormatPartitionDlg from the marked entry"));
    QVERIFY(tree->selectedItems().isEmpty());
    QCOMPARE(tree->currentItem(), nullptr);
}

void TestMainWindowMarks::discardLeavesNoCaptionMarked()
{
    CDiskBar *bar = barOf(b->window, 0);
    CDiskWidget *data = bar->m_widgets.value(1);
    QVERIFY(data);
    clickAt(data, data->rect().center());
    QCOMPARE(bar->m_label->palette().color(QPalette::Window), QColor(48, 140, 226));
    b->queue(1);

    QWidget *discard = nullptr;
    for (QToolBar *tools : b->window->findChildren<QToolBar *>())
        discard = discard ? discard : tools->widgetForAction(b->action("toolbarDiscard"));
    QVERIFY(discard);
    QTRY_VERIFY(discard->isEnabled());
    clickAt(discard, discard->rect().center());
    QTRY_COMPARE(b->binding.OpGetPendingCount(), 0);
    QTRY_COMPARE(bar->m_label->palette().color(QPalette::Window), kNormalCaption);
    for (CDiskWidget *w : bar->m_widgets)
        QVERIFY(!w->m_selected);
}

TESSARY_TEST_CLASS(TestMainWindowMarks)
#include "TestMainWindowMarks.moc"
