/*
 * Exercises the launcher dialog: its fixed layout, the picture that follows the mouse, the free
 * space test in front of some wizards, and the window each button opens. Each test loads an
 * EngineFixture with fake disks before it builds the dialog. Pictures are checked by painting the
 * expected area and comparing pixels. Where a test needs just the request for a window, a
 * WindowStandIn records it; where real modal windows open, a ModalAnswerer deals with them. Its
 * answers are queued before the click, because the click does not return until the modal window
 * has closed.
 */
#include "../widgets/EngineFixture.h"
#include "CCommFunction.h"
#include "CMainWindow.h"
#include "CWizardModeDialog.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowStandIn.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDesktopWidget>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QWizard>
#include <QtTest>

namespace {

using Records = std::vector<PartitionInfo>;

} // namespace

// The macro specialises a Qt template and has to stand at global scope, hence the break between
// the two unnamed namespaces. QFETCH and addColumn need it to carry lists of disks.
Q_DECLARE_METATYPE(QList<Records>)

namespace {

// One NTFS partition and no PSI_Unallocated record, which is what the free space tests take as
// full. The drive letter follows the disk number: disk 0 gets C, disk 1 gets D.
Records fullDisk(uint32_t disk)
{
    return {FakeEngine::record(disk, 1, 63, 4000000, PSI_NTFS, char('C' + disk))};
}

// Covers the same span as fullDisk(), cut into halves: the partition runs from 63 for 2000000, and
// the unallocated record takes over at 2000063.
Records diskWithFreeRegion(uint32_t disk)
{
    return {FakeEngine::record(disk, 1, 63, 2000000, PSI_NTFS, char('C' + disk)),
            FakeEngine::record(disk, 2, 2000063, 2000000, PSI_Unallocated)};
}

// Finds a button by its exact caption, or returns nullptr. Most callers use the result unchecked,
// so a renamed caption has to be changed here in the tests too; window() is the place that reports
// a missing one by name.
QCommandLinkButton *wizardButton(CWizardModeDialog &dialog, const QString &caption)
{
    for (QCommandLinkButton *button : dialog.findChildren<QCommandLinkButton *>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

// QCommandLinkButton derives from QPushButton, so this search also visits the wizard buttons; the
// caption is what singles out the right one.
QPushButton *expertButton(CWizardModeDialog &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Expert Mode"))
            return button;
    }
    return nullptr;
}

// A move with no button held, delivered to the widget under the point as the user's would be
// (a button passes it on to the dialog).
void moveMouse(QWidget *dialog, QPoint pos)
{
    // childAt() skips hidden children and gives nullptr over bare background, where the dialog
    // itself gets the event. The dialog therefore has to be shown before the mouse is moved over
    // its buttons.
    QWidget *target = dialog->childAt(pos);
    if (!target)
        target = dialog;
    const QPoint local = target->mapFrom(dialog, pos);
    QMouseEvent event(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent() delivers synchronously, so the picture can be checked as soon as this returns.
    QApplication::sendEvent(target, &event);
}

// Where the launcher paints the picture of the wizard under the mouse.
const QRect kPictureArea(20, 100, 255, 264);

// What the launcher paints in its picture's place, over its own background.
QImage shownPicture(CWizardModeDialog &dialog)
{
    // grab() renders the widget even while it is hidden, which lets window() check the first
    // picture before show(). The fixed format matters because images of different formats never
    // compare equal.
    return dialog.grab(kPictureArea).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Builds the expected image at full dialog size, so that kPictureArea means the same place in both
// images, then compares that area pixel by pixel.
bool shows(CWizardModeDialog &dialog, const char *picture)
{
    QImage expected(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&expected);
    // Transparent parts of a picture let the dialog's background through, so the same background
    // goes underneath here.
    painter.fillRect(expected.rect(), dialog.palette().window());
    painter.drawPixmap(kPictureArea, QPixmap(QString::fromLatin1(picture)));
    painter.end();
    return shownPicture(dialog) == expected.copy(kPictureArea);
}

// These are resource paths and are looked up exactly as spelled.
const char kResize[] = ":/images/Resize_img.png";
const char kCreate[] = ":/images/Creater_img.png";
const char kDelete[] = ":/images/Delete_img.png";
const char kCopy[] = ":/images/Copy_img.png";
const char kRecover[] = ":/images/Pecovery_img.png";

} // namespace

class TestWizardModeDialog : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void hoverPicksThePicture_data();
    void hoverPicksThePicture();
    void freeSpaceTest_data();
    void freeSpaceTest();
    void freeSpaceIsReadAtTheClick();
    void copyThenCheck();
    void buttonsOpenTheRealWizards_data();
    void buttonsOpenTheRealWizards();
    void mergeAndSplitOpenModally();
    // Qt Test runs slots in the order of declaration. This one stays last because it leaves the
    // main window singleton and its fixture alive.
    void expertModeLeavesForTheMainWindow();
};

void TestWizardModeDialog::window()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = fullDisk(0);
    QVERIFY(f.load());
    CWizardModeDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Corvane Tessary Free"));
    QVERIFY(!dialog.parentWidget());
    QCOMPARE(dialog.size(), QSize(633, 449));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    const QRect desktop = QApplication::desktop()->geometry();
    // Integer division rounds down: on a 1024 by 768 desktop the dialog belongs at (195, 159),
    // from 391 / 2 and 319 / 2.
    QCOMPARE(dialog.pos(), QPoint((desktop.width() - 633) / 2, (desktop.height() - 449) / 2));
    // No mouse event has been sent yet, so this is the picture the launcher starts with.
    QVERIFY(shows(dialog, kResize));

    dialog.show();
    const QStringList order = {"Resize Partition Wizard", "Create Partition Wizard", "Delete Partition Wizard",
                               "Copy Disk/Partition Wizard", "Recover Partition Wizard"};
    const QList<int> heights = {56, 58, 58, 56, 56};
    // Starting below zero lets the first button sit at y 0; after that each button must lie lower
    // than the one before, which pins the visual order.
    int lastY = -1;
    for (int i = 0; i < order.size(); ++i) {
        QCommandLinkButton *button = wizardButton(dialog, order.at(i));
        QVERIFY2(button, qPrintable(order.at(i)));
        QCOMPARE(button->height(), heights.at(i));
        QVERIFY(button->y() > lastY);
        lastY = button->y();
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->iconSize(), QSize(40, 40));
    }
    QCOMPARE(wizardButton(dialog, "Delete Partition Wizard")->description(),
             QString("Delete existing partition and support shredding files in it."));
    QPushButton *expert = expertButton(dialog);
    QVERIFY(expert);
    QCOMPARE(expert->size(), QSize(98, 26));
    QVERIFY(expert->y() < wizardButton(dialog, order.at(0))->y());
}

// Pins the exact hover zone of a button. Column 0 and row 0 miss while (1, 1) hits, so the zone
// begins one pixel inside. Row 55 still hits on the 56-pixel copy button, but row 57 misses on a
// 58-pixel one although it belongs to the button. A miss expects kResize because nothing was
// hovered before it.
void TestWizardModeDialog::hoverPicksThePicture_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QPoint>("offset");  // from the row's button's top left
    QTest::addColumn<QString>("picture");
    QTest::newRow("inside create") << "Create Partition Wizard" << QPoint(10, 10) << kCreate;
    QTest::newRow("inside delete") << "Delete Partition Wizard" << QPoint(100, 30) << kDelete;
    QTest::newRow("inside copy") << "Copy Disk/Partition Wizard" << QPoint(5, 55) << kCopy;
    QTest::newRow("inside recover") << "Recover Partition Wizard" << QPoint(1, 1) << kRecover;
    QTest::newRow("left edge") << "Create Partition Wizard" << QPoint(0, 10) << kResize;
    QTest::newRow("top edge") << "Delete Partition Wizard" << QPoint(10, 0) << kResize;
    QTest::newRow("lowest pixels of a 58-px button") << "Create Partition Wizard" << QPoint(10, 57) << kResize;
    QTest::newRow("gap below recover") << "Recover Partition Wizard" << QPoint(10, 60) << kResize;
}

void TestWizardModeDialog::hoverPicksThePicture()
{
    QFETCH(QString, row);
    QFETCH(QPoint, offset);
    QFETCH(QString, picture);
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = fullDisk(0);
    QVERIFY(f.load());
    CWizardModeDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    moveMouse(&dialog, wizardButton(dialog, row)->pos() + offset);
    QVERIFY(shows(dialog, picture.toLatin1().constData()));

    // Leaving the buttons keeps the last picture.
    moveMouse(&dialog, wizardButton(dialog, "Delete Partition Wizard")->pos() + QPoint(3, 3));
    moveMouse(&dialog, QPoint(5, 5));
    QVERIFY(shows(dialog, kDelete));
}

// The rows spell out the rule per button. Create and Recover need an unallocated region on some
// disk, not necessarily the first. Copy is content with either such a region or a second disk, so
// two full disks let Copy through but still stop Recover. Resize and Delete open in any case.
void TestWizardModeDialog::freeSpaceTest_data()
{
    QTest::addColumn<QList<Records>>("disks");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("opened");  // empty: refused
    // No mouse move is sent in this test, so the click itself has to switch the picture, and it
    // does so for refused wizards as well.
    QTest::addColumn<QString>("picture");

    const QList<Records> oneFull = {fullDisk(0)};
    const QList<Records> twoFull = {fullDisk(0), fullDisk(1)};
    const QList<Records> freeOnSecond = {fullDisk(0), diskWithFreeRegion(1)};
    QTest::newRow("create, no free region") << oneFull << "Create Partition Wizard" << "" << kCreate;
    QTest::newRow("recover, no free region") << twoFull << "Recover Partition Wizard" << "" << kRecover;
    QTest::newRow("copy, one full disk") << oneFull << "Copy Disk/Partition Wizard" << "" << kCopy;
    QTest::newRow("copy, two full disks") << twoFull << "Copy Disk/Partition Wizard" << "CWizardCopyPartition" << kCopy;
    QTest::newRow("create, free region on another disk")
        << freeOnSecond << "Create Partition Wizard" << "CWizardCreatPartition" << kCreate;
    QTest::newRow("recover, free region") << freeOnSecond << "Recover Partition Wizard" << "CDiskFindPartition"
                                          << kRecover;
    QTest::newRow("copy, one disk with a free region")
        << QList<Records>{diskWithFreeRegion(0)} << "Copy Disk/Partition Wizard" << "CWizardCopyPartition" << kCopy;
    QTest::newRow("resize asks nothing") << oneFull << "Resize Partition Wizard" << "CWizardResizePartition"
                                         << kResize;
    QTest::newRow("delete asks nothing") << oneFull << "Delete Partition Wizard" << "CWizardDeletePartition"
                                         << kDelete;
}

void TestWizardModeDialog::freeSpaceTest()
{
    QFETCH(QList<Records>, disks);
    QFETCH(QString, caption);
    QFETCH(QString, opened);
    QFETCH(QString, picture);
    EngineFixture f;
    for (int i = 0; i < disks.size(); ++i)
        f.engine.addDisk(uint32_t(i), 8ull << 30).records = disks.at(i);
    QVERIFY(f.load());
    // The result lives in a singleton that outlasts each test, and the launcher acts on it after a
    // copy, so it has to start from 0.
    CCommFunction::instance()->setMsgBoxResult(0);
    CWizardModeDialog dialog;
    QStringList requested;
    // Returns without calling the window argument, so no wizard really opens and the request is
    // all that remains.
    WindowStandIn standIn([&](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
        requested << r.windowClass;
        return 0;
    });
    dialog.show();
    ModalAnswerer answerer;
    if (opened.isEmpty())
        answerer.answer("Close");
    wizardButton(dialog, caption)->click();

    QVERIFY(shows(dialog, picture.toLatin1().constData()));
    if (!opened.isEmpty()) {
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0), opened);
        QVERIFY(answerer.seen().isEmpty());
        return;
    }
    QCOMPARE(requested.count(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.buttons, QStringList({"Close"}));
    // The box titles are not the button captions: Copy drops "Disk/" and Recover becomes
    // "Recovery", so they are compared as separate literals. The last branch stands for Recover,
    // the one other button that can be refused.
    if (caption.startsWith("Create")) {
        QCOMPARE(box.title, QString("Create Partition Wizard"));
        QVERIFY(box.texts.contains("Sorry, Create Partition cannot continue."));
        QVERIFY(box.texts.contains("Unable to create new partition due to no unallocated space for partioning in "
                                   "current hard disk."));
    } else if (caption.startsWith("Copy")) {
        QCOMPARE(box.title, QString("Copy Partition Wizard"));
        QVERIFY(box.texts.contains("Sorry, Copy Partition cannot continue."));
        QVERIFY(box.texts.contains("There is no enough unallocated space to create a copy of the source partition. "
                                   "Please spare enough unallocated space and try again."));
    } else {
        QCOMPARE(box.title, QString("Recovery Partition Wizard"));
        QVERIFY(box.texts.contains("Sorry, Recover Partition cannot continue."));
        QVERIFY(box.texts.contains("Unable to recover lost partitions due to no unallocated space for partition "
                                   "recovery in current hard disk."));
    }
}

// The same dialog object must change its answer once the disks are read again, which shows that it
// does not keep the state from its construction.
void TestWizardModeDialog::freeSpaceIsReadAtTheClick()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = fullDisk(0);
    QVERIFY(f.load());
    CWizardModeDialog dialog;
    QVERIFY(!dialog.hasUnallocatedSpace());
    // A wizard freed a region after the launcher was built.
    f.engine.disks[0].records = diskWithFreeRegion(0);
    // The new records sit in the fake engine; this call has the binding fetch them.
    f.binding->getDisk_PartInfo();
    QVERIFY(dialog.hasUnallocatedSpace());
    QStringList requested;
    WindowStandIn standIn([&](const CWindowOpener::Request &r, const CWindowOpener::Window &) {
        requested << r.windowClass;
        return 0;
    });
    wizardButton(dialog, "Create Partition Wizard")->click();
    QCOMPARE(requested.count(), 1);
}

void TestWizardModeDialog::copyThenCheck()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = diskWithFreeRegion(0);
    f.engine.addDisk(1, 8ull << 30).records = diskWithFreeRegion(1);
    f.engine.actionMask = AF_Check;
    // Scripts a check that begins and ends without an error, so the real check dialog can run
    // through to its result page.
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpEnd}});
    QVERIFY(f.load());
    CCommFunction *comm = CCommFunction::instance();
    CWizardModeDialog dialog;
    QStringList requested;
    int answer = CCommFunction::MsgCheck;
    // The copy wizard stands in, leaving behind what it does when its check ends with "Check"
    // (or not): the partition that failed is disk 1's first. The check dialog is the real one.
    WindowStandIn standIn([&](const CWindowOpener::Request &r, const CWindowOpener::Window &window) {
        requested << r.windowClass;
        // Other windows go through to the real thing; here that is the check dialog.
        if (r.windowClass != QLatin1String("CWizardCopyPartition"))
            return window();
        // The launcher learns the outcome from these shared values, not from the return value.
        // Partition index 0 on disk 1 is the record that diskWithFreeRegion() numbers 1.
        comm->setCheckDiskNum(1);
        comm->setCheckPartNum(0);
        comm->setMsgBoxResult(answer);
        return 0;
    });
    // The check dialog checks at once; it is closed once it shows the result.
    QWidget *checkParent = nullptr;
    ModalAnswerer answerer;
    answerer.answer(QString(), [&](QWidget *w) {
        // Read while the dialog is open, since it may be gone by the time the click returns.
        checkParent = w->parentWidget();
        auto *wizard = qobject_cast<QWizard *>(w);
        // A failed QVERIFY in here leaves just the lambda; the test function itself goes on.
        QVERIFY(wizard);
        QVERIFY(QTest::qWaitFor([wizard] { return wizard->currentId() == 1; }));
    });
    wizardButton(dialog, "Copy Disk/Partition Wizard")->click();
    QCOMPARE(requested, QStringList({"CWizardCopyPartition", "CPartitionCheckDialog"}));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, QString("CPartitionCheckDialog"));
    QCOMPARE(checkParent, &dialog);
    QCOMPARE(f.calls("OpCheckPartition"), QStringList({"OpCheckPartition 1 1 1"}));
    // The request has been used up, so a later copy cannot set off the same check again.
    QCOMPARE(comm->getMsgBoxResult(), 0);

    requested.clear();
    answer = CCommFunction::MsgStop;
    wizardButton(dialog, "Copy Disk/Partition Wizard")->click();
    QCOMPARE(requested, QStringList({"CWizardCopyPartition"}));
    // seen() adds up over both clicks, so a count still at 1 means the second click brought up no
    // window.
    QCOMPARE(answerer.seen().size(), 1);
    comm->setMsgBoxResult(0);
}

void TestWizardModeDialog::buttonsOpenTheRealWizards_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("wizard");
    QTest::newRow("resize") << "Resize Partition Wizard" << "CWizardResizePartition";
    QTest::newRow("create") << "Create Partition Wizard" << "CWizardCreatPartition";
    QTest::newRow("delete") << "Delete Partition Wizard" << "CWizardDeletePartition";
    QTest::newRow("copy") << "Copy Disk/Partition Wizard" << "CWizardCopyPartition";
    QTest::newRow("recover") << "Recover Partition Wizard" << "CDiskFindPartition";
}

// Each button opens its wizard modally in the launcher; closing it leaves nothing queued.
void TestWizardModeDialog::buttonsOpenTheRealWizards()
{
    QFETCH(QString, caption);
    QFETCH(QString, wizard);
    EngineFixture f;
    // The free region gets Create, Copy and Recover past their free space test with a single disk.
    f.engine.addDisk(0, 8ull << 30).records = diskWithFreeRegion(0);
    QVERIFY(f.load());
    CCommFunction::instance()->setMsgBoxResult(0);
    CWizardModeDialog dialog;
    dialog.show();
    QWidget *parent = nullptr;
    bool modal = false;
    ModalAnswerer answerer;
    answerer.answer(QString(), [&](QWidget *w) {
        // Parent and modality are taken while the wizard is up, because it has closed before the
        // click returns.
        parent = w->parentWidget();
        modal = w->isModal();
    });
    wizardButton(dialog, caption)->click();

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, wizard);
    QCOMPARE(parent, &dialog);
    QVERIFY(modal);
    QCOMPARE(f.engine.pendingCount(), 0u);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 0);
}

// Calls the two slots directly. They open their wizards on a full disk, so they ask for no free
// space, and unlike the wizard buttons they leave the picture alone.
void TestWizardModeDialog::mergeAndSplitOpenModally()
{
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = fullDisk(0);
    QVERIFY(f.load());
    CWizardModeDialog dialog;
    dialog.show();
    const QImage before = shownPicture(dialog);
    ModalAnswerer answerer;
    // One answer goes in ahead of each call, because the slot blocks until its wizard is closed.
    answerer.answer("");
    dialog.slotOpenMerWizard();
    answerer.answer("");
    dialog.slotOpenSplWizard();
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).className, QString("CWizardMergePartition"));
    QCOMPARE(answerer.seen().at(0).title, QString("Merge Partition Wizard"));
    QCOMPARE(answerer.seen().at(1).className, QString("CWizardSplitPartition"));
    QVERIFY(shownPicture(dialog) == before);
    // topLevelWidgets() also lists hidden windows, so a wizard that was closed but not deleted
    // would be caught.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QWizard *>(w));  // both were destroyed when exec() returned
}

void TestWizardModeDialog::expertModeLeavesForTheMainWindow()
{
    // The main window is a singleton that keeps the binding to the end of the process.
    static EngineFixture *lasting = new EngineFixture;
    lasting->engine.addDisk(0, 8ull << 30).records = diskWithFreeRegion(0);
    QVERIFY(lasting->load());
    const QString ini = QCoreApplication::applicationDirPath() + "/QtStartUp.ini";
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue("startMode", 1);
    }
    // The dialog is on the heap because WA_DeleteOnClose deletes it, and the QPointer turns null
    // when that happens.
    QPointer<CWizardModeDialog> dialog = new CWizardModeDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->show();
    const int readsBefore = lasting->engine.callCount("OpGetPartitions");

    expertButton(*dialog)->click();
    QVERIFY(CMainWindow::instance()->isVisible());
    QVERIFY(CMainWindow::instance()->isMaximized());
    // The file held 1 before the click, so reading 0 shows that the switch stored the new start
    // mode.
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value("startMode").toInt(), 0);
    // Asks for at least one fresh read of the partitions, without fixing how many the main window
    // makes.
    QVERIFY(lasting->engine.callCount("OpGetPartitions") > readsBefore);
    QCOMPARE(lasting->engine.pendingCount(), size_t(0));
    // A launcher made by the main window's switch deletes itself.
    QTRY_VERIFY(dialog.isNull());
    // The singleton cannot be destroyed here, so it is hidden, and the settings file is removed to
    // keep it from affecting later runs.
    CMainWindow::instance()->hide();
    QFile::remove(ini);
}

TESSARY_TEST_CLASS(TestWizardModeDialog)
#include "TestWizardModeDialog.moc"
