#include "CAboutDialog.h"
#include "CApplyOpDlg.h"
#include "CApplyOpTipDlg.h"
#include "CChangeDriverDialog.h"
#include "CChangeLetterDialog.h"
#include "CConfirmApplyDialog.h"
#include "CConfirmDialog.h"
#include "CConvertTypeDialog.h"
#include "CCreatePartitionDlg.h"
#include "CDeletePartitionDlg.h"
#include "CDiskCopy.h"
#include "CDiskDeleteAllPartition.h"
#include "CDiskFindPartition.h"
#include "CDiskInfoTableView.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CExploreFileDialog.h"
#include "CFormatPartitionDlg.h"
#include "CGetDiskInfo.h"
#include "CHidePartitionDialog.h"
#include "CMainWindow.h"
#include "CPartitionCheckAll.h"
#include "CPartitionCheckDialog.h"
#include "CResizePartitionDlg.h"
#include "CWizardCopyPartition.h"
#include "CWizardCreatPartition.h"
#include "CWizardDeletePartition.h"
#include "CWizardMergePartition.h"
#include "CWizardModeDialog.h"
#include "CWizardResizePartition.h"
#include "CWizardSplitPartition.h"
#include "ClonePartitionDlg.h"
#include "Globals.h"
#include "MergePartitionDlg.h"
#include "SetActiveDialog.h"
#include "SplitPartitionDlg.h"
#include "TestRegistry.h"
#include "WindowInspector.h"

#include <QLabel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QWizard>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A wizard whose pages are shown one by one without the wizard's own work on entering them
// (reading the selection, starting a worker): only how each page is laid out matters here.
template <class Wizard>
class StillWizard : public Wizard
{
public:
    using Wizard::Wizard;

protected:
    void initializePage(int id) override { QWizard::initializePage(id); }
};

// First record of a disk whose type is the given one; -1 when there is none.
int recordOfType(int disk, quint32 type)
{
    const QVector<PartitionInfo> records = G_PVL->getDiskPartList().value(disk);
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].PartitionType == type)
            return i;
    }
    return -1;
}

constexpr quint32 kFat32 = 0x0B;
constexpr quint32 kNtfs = 0x07;
constexpr quint32 kFree = 0xDB;

const char kSystemWarning[] = "You are about to delete system volume(C); your computer may no longer boot or work properly.";
const char kCheckFirst[] = "Sorry, Copy Partition cannot continue.";
const char kCheckDetail[] = "Unable to copy partition due to errors found in the file system. Please click Check to "
                            "repair the partition with Windows system components, and run the wizard again after the "
                            "partition is repaired successfully; or click Close to exit.";
const char kExitFirst[] = "Apply the changes now?";
const char kExitDetail[] = "You are about to exit the program, all pending operations will be lost. Do you want to "
                           "apply the changes now?";

enum class Kind {
    MainWindow,       // the program's one main window, idle and then with a queue of three
    MainWindowHover,  // the same, the pointer on each tool-bar button in turn
    Window,           // a window of its own, deleted after the row
};

struct WindowCase {
    const char *name;
    Kind kind;
    std::function<QWidget *()> open;
    // File name of the screenshot the screenshot script takes of it, or empty.
    const char *shot;
};

// The engine's number of a record, which the queue calls take.
int partNumber(int disk, int record)
{
    return int(G_PVL->getDiskPartList().value(disk).value(record).part_num);
}

template <class Box, class... Texts>
std::function<QWidget *()> box(const char *icon, Texts... texts)
{
    return [=] { return new Box(QString::fromLatin1(icon), QString::fromLatin1(texts)...); };
}

void queueThree()
{
    const int ntfs = recordOfType(0, kNtfs);
    while (G_PVL->OpGetPendingCount() < 3)
        G_PVL->OpAddSetLabel(0, partNumber(0, ntfs), u"X");
    QCoreApplication::processEvents();
}

const std::vector<WindowCase> &windowCases()
{
    static const std::vector<WindowCase> cases = {
        {"main window", Kind::MainWindow, nullptr, ""},
        {"main window, hover on each tool-bar button", Kind::MainWindowHover, nullptr, ""},
        {"about", Kind::Window, [] { return new CAboutDialog(nullptr); }, ""},
        {"apply operations, running", Kind::Window, [] { return new CApplyOpDlg(nullptr); }, "apply-running"},
        {"pending operations list", Kind::Window, [] { return new CApplyOpTipDlg(nullptr); }, ""},
        {"create partition", Kind::Window, [] { return new CCreatePartitionDlg(G_PVL, 0, recordOfType(0, kFree), nullptr); }, ""},
        {"create partition, empty disk", Kind::Window, [] { return new CCreatePartitionDlg(G_PVL, 1, 0, nullptr); }, ""},
        {"delete partition", Kind::Window, [] { return new CDeletePartitionDlg(G_PVL, 0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"format partition", Kind::Window, [] { return new CFormatPartitionDlg(G_PVL, 0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"resize partition", Kind::Window, [] { return new CResizePartitionDlg(G_PVL, 0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"copy partition", Kind::Window, [] { return new ClonePartitionDlg(0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"copy disk", Kind::Window, [] { return new StillWizard<CDiskCopy>(0, nullptr); }, ""},
        {"delete all partitions", Kind::Window, [] { return new CDiskDeleteAllPartition(0, 0, nullptr); }, ""},
        {"drive letter", Kind::Window, [] { return new CChangeLetterDialog(0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"volume label", Kind::Window, [] { return new CChangeDriverDialog(0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"convert file system", Kind::Window, [] { return new CConvertTypeDialog(0, recordOfType(0, kFat32), nullptr); }, "dialog-convert"},
        {"hide partition", Kind::Window, [] { return new CHidePartitionDialog(0, recordOfType(0, kNtfs), 1, nullptr); }, ""},
        {"unhide partition", Kind::Window, [] { return new CHidePartitionDialog(0, recordOfType(0, kNtfs), 0, nullptr); }, ""},
        {"set active", Kind::Window, [] { return new SetActiveDialog(0, recordOfType(0, kNtfs), 1, nullptr); }, ""},
        {"set inactive", Kind::Window, [] { return new SetActiveDialog(0, recordOfType(0, kFat32), 0, nullptr); }, ""},
        {"check partition", Kind::Window, [] { return new StillWizard<CPartitionCheckDialog>(0, recordOfType(0, kNtfs), nullptr); }, ""},
        {"check all partitions", Kind::Window, [] { return new CPartitionCheckAll(0, nullptr); }, ""},
        {"explore files", Kind::Window, [] { return new CExploreFileDialog(0, recordOfType(0, kFat32), nullptr); }, ""},
        {"merge partitions", Kind::Window, [] { return new MergePartitionDlg(nullptr); }, ""},
        {"split partition", Kind::Window, [] { return new SplitPartitionDlg(nullptr); }, ""},
        {"wizard launcher", Kind::Window, [] { return new CWizardModeDialog; }, "launcher"},
        {"create partition wizard", Kind::Window, [] { return new StillWizard<CWizardCreatPartition>(nullptr); }, ""},
        {"delete partition wizard", Kind::Window, [] { return new StillWizard<CWizardDeletePartition>(nullptr); }, ""},
        {"resize partition wizard", Kind::Window, [] { return new StillWizard<CWizardResizePartition>(nullptr, 0); }, ""},
        {"copy partition wizard", Kind::Window, [] { return new StillWizard<CWizardCopyPartition>(nullptr); }, ""},
        {"merge partition wizard", Kind::Window, [] { return new CWizardMergePartition(0, 0); }, ""},
        {"split partition wizard", Kind::Window, [] { return new CWizardSplitPartition; }, ""},
        {"recovery wizard", Kind::Window, [] { return new StillWizard<CDiskFindPartition>(0, 0, nullptr); }, "wizard-recovery"},
        {"question, system volume", Kind::Window, box<CConfirmDialog>(":images/icon_Smallbox.png", "Delete Partition", kSystemWarning, "", "Delete", "Cancel"), "box-question"},
        {"question, system volume, no picture", Kind::Window, box<CConfirmDialog>("", "Delete Partition", kSystemWarning, "", "Delete", "Cancel"), ""},
        {"question, check before copy", Kind::Window, box<CConfirmDialog>(":images/icon_Smallbox.png", "Copy Partition", kCheckFirst, kCheckDetail, "Check", "Close"), ""},
        {"question, check before copy, no picture", Kind::Window, box<CConfirmDialog>("", "Copy Partition", kCheckFirst, kCheckDetail, "Check", "Close"), ""},
        {"exit question", Kind::Window, box<CConfirmApplyDialog>(":images/icon_Confirm.png", "Exit Program", kExitFirst, kExitDetail, "Apply", "Discard", "Cancel"), ""},
        {"exit question, no picture", Kind::Window, box<CConfirmApplyDialog>("", "Exit Program", kExitFirst, kExitDetail, "Apply", "Discard", "Cancel"), ""},
        {"message", Kind::Window, box<CErrorDialog>(":images/icon_Smallbox.png", "Copy Disk", kCheckFirst, kCheckDetail, "Close"), ""},
        {"message, no picture", Kind::Window, box<CErrorDialog>("", "Copy Disk", kCheckFirst, kCheckDetail, "Close"), ""},
    };
    return cases;
}

QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}

} // namespace

// Opens every window of the program over the engine library on the demo disks (and a third
// disk, so the bar area scrolls) and checks that what it shows can be read: no cut texts, no
// picture backgrounds gone black, nothing outside the window.
class TestWindowsLook : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowIsReadable_data();
    void windowIsReadable();

private:
    QStringList look(QWidget *window, const QString &state);
    QStringList lookAtMainWindow(bool hover);
    QStringList lookAtPages(QWidget *window);
    void shoot(QWidget *window, const QString &name, bool wholeScreen);

    // Short, as a user's own folder would be: the information bar shows the image's path.
    QTemporaryDir m_dir{QStringLiteral("/tmp/tessary-look-XXXXXX")};
    QTranslator m_translator;
    std::unique_ptr<CGetDiskInfo> m_binding;
};

void TestWindowsLook::initTestCase()
{
    const QString bin = qEnvironmentVariable("TESSARY_BIN_DIR");
    const QString library = bin + QStringLiteral("/libVelnarLib.so");
    if (!QFile::exists(library) || !QFile::exists(bin + QStringLiteral("/velnar-probe")))
        QSKIP("the engine library is not built");
    if (tool("sfdisk").isEmpty())
        QSKIP("sfdisk missing");
    QVERIFY(m_dir.isValid());

    // The engine makes its demo disks on first use; the probe is the quickest user.
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VELNAR_DISKS"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path());
    probe.setProcessEnvironment(environment);
    probe.start(bin + QStringLiteral("/velnar-probe"), QStringList());
    QVERIFY(probe.waitForFinished(120000));
    const QString demo = m_dir.filePath(QStringLiteral("tessary/disks/"));
    QVERIFY2(QFile::exists(demo + QStringLiteral("disk0.img")), probe.readAll().constData());

    // A third disk, so that the bar area holds more than it shows.
    const QString third = m_dir.filePath(QStringLiteral("disk2.img"));
    {
        QFile image(third);
        QVERIFY(image.open(QIODevice::WriteOnly));
        QVERIFY(image.resize(16ll << 30));
    }
    QProcess sfdisk;
    sfdisk.start(tool("sfdisk"), {"--no-reread", "--no-tell-kernel", "-q", third});
    QVERIFY(sfdisk.waitForStarted());
    sfdisk.write("label: dos\nstart=2048, size=8388608, type=7\n");
    sfdisk.closeWriteChannel();
    QVERIFY(sfdisk.waitForFinished() && sfdisk.exitCode() == 0);

    qputenv("VELNAR_DISKS", (demo + QStringLiteral("disk0.img:") + demo + QStringLiteral("disk1.img:") + third).toLocal8Bit());
    m_binding.reset(new CGetDiskInfo);
    QCOMPARE(m_binding->LoadDll(library), 0);
    QCOMPARE(m_binding->Init(), 0);
    QCOMPARE(m_binding->getDisk_PartInfo(), 0);
    QCOMPARE(m_binding->OpGetDiskPhyscialInfo(), 0);
    G_PVL = m_binding.get();
    QCOMPARE(G_PVL->getDiskCount(), 3);

    // As the program starts: its translation and its 8-point dialog font.
    if (m_translator.load(bin + QStringLiteral("/Language_En.qm")))
        QCoreApplication::installTranslator(&m_translator);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini"));
}

void TestWindowsLook::windowIsReadable_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < windowCases().size(); ++i)
        QTest::newRow(windowCases()[i].name) << int(i);
}

QStringList TestWindowsLook::look(QWidget *window, const QString &state)
{
    QStringList found;
    for (const QString &fault : WindowInspector::faults(window))
        found << (state.isEmpty() ? fault : state + QStringLiteral(": ") + fault);
    return found;
}

QStringList TestWindowsLook::lookAtMainWindow(bool hover)
{
    CMainWindow *window = CMainWindow::instance();
    if (!window->isVisible()) {
        window->resize(1100, 700);
        window->move(0, 0);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return {QStringLiteral("the main window is not shown")};
    }
    QStringList found;
    if (!hover) {
        shoot(window, QStringLiteral("main-window-idle"), false);
        found << look(window, QStringLiteral("idle"));
    }
    // A queue of three and a partition selected, so every tool-bar button is enabled.
    queueThree();
    const int ntfs = recordOfType(0, kNtfs);
    CDiskInfoTableView::instance()->setSelectRow(0, ntfs);
    QCoreApplication::processEvents();
    if (!hover) {
        shoot(window, QStringLiteral("main-window-queue"), false);
        return found << look(window, QStringLiteral("three queued"));
    }
    auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("toolBar"));
    if (!toolBar)
        return {QStringLiteral("the main window has no tool bar")};
    // The pointer comes into the window first, as it would from the desktop.
    QTest::mouseMove(window->windowHandle(), QPoint(window->width() / 2, window->height() / 2));
    QCoreApplication::processEvents();
    for (QAction *action : toolBar->actions()) {
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(action));
        if (!button || !button->isVisible())
            continue;
        // Through the window system, as a real pointer would: the button learns it is under it.
        QTest::mouseMove(window->windowHandle(), button->mapTo(window, button->rect().center()));
        QCoreApplication::processEvents();
        if (!button->underMouse())
            found << action->objectName() + QStringLiteral(": the pointer does not reach its button");
        if (action->objectName() == QLatin1String("toolbarDelete"))
            shoot(window, QStringLiteral("main-window-hover"), false);
        found << look(window, QStringLiteral("hover on ") + action->objectName());
    }
    QTest::mouseMove(window->windowHandle(), QPoint(window->width() - 5, window->height() - 5));
    return found;
}

QStringList TestWindowsLook::lookAtPages(QWidget *window)
{
    QStringList found;
    if (auto *wizard = qobject_cast<QWizard *>(window)) {
        const QList<int> ids = wizard->pageIds();
        for (int id : ids) {
            // Without the wizard's own reaction to a page change (which starts the work).
            const QSignalBlocker quiet(wizard);
            wizard->setStartId(id);
            wizard->restart();
            QCoreApplication::processEvents();
            const QString state = QStringLiteral("page %1 \"%2\"").arg(id).arg(wizard->currentPage()->title());
            found << look(window, state);
        }
        return found;
    }
    const QList<QStackedWidget *> stacks = window->findChildren<QStackedWidget *>();
    if (stacks.isEmpty())
        return look(window, QString());
    QStackedWidget *stack = stacks.first();
    for (int i = 0; i < stack->count(); ++i) {
        // Without the dialog's own reaction to a step change (the last step starts the work).
        const QSignalBlocker quiet(stack);
        stack->setCurrentIndex(i);
        QCoreApplication::processEvents();
        found << look(window, QStringLiteral("step %1").arg(i));
    }
    return found;
}

void TestWindowsLook::shoot(QWidget *window, const QString &name, bool wholeScreen)
{
    // Under a real display the screenshot script asks for pictures of a few windows.
    const QString folder = qEnvironmentVariable("TESSARY_SCREENSHOTS");
    if (folder.isEmpty() || tool("import").isEmpty())
        return;
    window->raise();
    window->activateWindow();
    QTest::qWait(400);  // the window manager draws its frame
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!wholeScreen) {
        QProcess::execute(tool("import"), {"-frame", "-window", QString::number(window->winId()), file});
        return;
    }
    // The window over the main window, both whole.
    QRect area = window->frameGeometry();
    if (CMainWindow::instance()->isVisible())
        area |= CMainWindow::instance()->frameGeometry();
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    QProcess::execute(tool("import"), {"-window", "root", "-crop", crop, file});
}

void TestWindowsLook::windowIsReadable()
{
    QFETCH(int, index);
    const WindowCase &c = windowCases()[size_t(index)];
    if (c.kind != Kind::Window) {
        const QStringList found = lookAtMainWindow(c.kind == Kind::MainWindowHover);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        return;
    }
    std::unique_ptr<QWidget> window(c.open());
    window->setObjectName(QString::fromLatin1(c.name));
    const bool applying = qobject_cast<CApplyOpDlg *>(window.get());
    if (applying) {
        // The queue of three, the second operation half done, as the dialog shows a run.
        auto *apply = static_cast<CApplyOpDlg *>(window.get());
        queueThree();
        apply->prepareOpList();
        apply->soltCommitOpBegin(0);
        apply->soltCommitOpInitProgress(100);
        apply->soltCommitOpProgress(50);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (*c.shot)
        shoot(window.get(), QString::fromLatin1(c.shot), applying);
    // A box the window opens on its own would wait for an answer: close it and say so.
    QStringList boxes;
    QTimer boxGuard;
    connect(&boxGuard, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (box && box != window.get()) {
            QStringList texts;
            for (const QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    texts << label->text();
            boxes << QStringLiteral("a box opened by itself: ") + box->windowTitle() + QStringLiteral(" (")
                         + texts.join(QStringLiteral(" | ")) + QLatin1Char(')');
            box->close();
        }
    });
    boxGuard.start(100);
    // The copy dialog checks its source when shown and leaves that first step by itself when
    // the check ends; a step set by hand before then would be taken for the user's Next.
    if (qobject_cast<ClonePartitionDlg *>(window.get()))
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QStackedWidget *>()->currentIndex() != 0, 60000);
    QStringList found = lookAtPages(window.get());
    found << boxes;
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

TESSARY_TEST_CLASS(TestWindowsLook)
#include "TestWindowsLook.moc"
