/*
 * Drives the disk copy wizard the way a user does and compares the calls that reach the engine
 * with what was chosen on screen. CopyBench supplies four made-up disks: open() loads them, shows
 * the wizard and waits for page 1, after which blocks, captions and buttons can be used. The calls
 * recorded by the fixture, the wizard's result and the values kept in CCommFunction are then
 * checked. The last case replaces the made-up engine with the real library and two image files,
 * commits the copy and inspects the target with system tools.
 */
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskCopy.h"
#include "CDiskCopyDialog.h"
#include "CDiskWidget.h"
#include "CPartitionCheckAll.h"
#include "DialogFixture.h"
#include "ImageFixture.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowChild.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The rows of the destination page, one per disk: each holds that disk's bar.
QList<QWidget *> destinationRows(QWidget *wizard)
{
    // The list follows diskBars(), so an index is a disk position; rows the wizard has hidden are
    // still in it.
    QList<QWidget *> rows;
    for (CDiskBar *bar : windowChild<CDiskCopyDialog>(wizard)->diskBars())
        rows << bar->parentWidget();
    return rows;
}

// Paragraphs of the text edit come back joined by a line feed, so three reports of "ok" read
// "ok\nok\nok".
QString checkText(QWidget *wizard)
{
    return windowChild<QTextEdit>(wizard)->toPlainText();
}

// Four disks with engine numbers 10 .. 13, so that positions and numbers differ:
//   position 0  (10)  8,000,063 sectors  NTFS, free, FAT32   the source
//   position 1  (11)  8,000,063 sectors  empty               same size: qualifies
//   position 2  (12)  4,000,000 sectors  empty               smaller: hidden
//   position 3  (13) 16,000,000 sectors  NTFS, free          larger: qualifies
struct CopyBench {
    // Declared before the wizard so that it is destroyed after it: members go in reverse order,
    // and the wizard must not outlive the engine it talks to.
    DialogFixture f;
    std::unique_ptr<CDiskCopy> wizard;

    CopyBench()
    {
        // The records of a disk leave no gap: each starts where the one before ends. On disk 10,
        // 63 + 2000000 = 2000063, then + 1000000 = 3000063, then + 5000000 = 8000063, which is the
        // sector count of the disk. Keep the sums right when changing a size.
        f.engine.addDisk(10, 8000063ull * 512).records = {FakeEngine::record(10, 1, 63, 2000000, PSI_NTFS, 'C'),
                                                          FakeEngine::record(10, 2, 2000063, 1000000, PSI_Unallocated),
                                                          FakeEngine::record(10, 3, 3000063, 5000000, PSI_FAT32, 'D')};
        f.engine.addDisk(11, 8000063ull * 512).records = {FakeEngine::record(11, 1, 63, 8000000, PSI_Unallocated)};
        f.engine.addDisk(12, 4000000ull * 512).records = {FakeEngine::record(12, 1, 63, 3999937, PSI_Unallocated)};
        f.engine.addDisk(13, 16000000ull * 512).records = {FakeEngine::record(13, 1, 63, 1000000, PSI_NTFS, 'E'),
                                                           FakeEngine::record(13, 2, 1000063, 14999937, PSI_Unallocated)};
        // This mask comes back as the last number of the recorded OpCopyDisk call. The call is
        // written in decimal, so the tests format the same constant with arg() and expect
        // 67108848.
        f.engine.freeLetterMask = 0x3FFFFF0;
    }

    // Takes a disk position, not an engine number. Returns false if loading fails or page 1 does
    // not come in time. A test that alters a disk does so before this call, since the disks are
    // loaded here.
    bool open(int source = 0)
    {
        if (!f.load())
            return false;
        wizard.reset(new CDiskCopy(source, nullptr));
        wizard->show();
        // The wizard leaves its first page by itself, without a click; qWaitFor keeps the event
        // loop running so that it can.
        return QTest::qWaitFor([&] { return wizard->currentId() == 1; });
    }

    QAbstractButton *copy() const { return wizard->button(QWizard::CustomButton1); }
    QAbstractButton *cancel() const { return wizard->button(QWizard::CancelButton); }
    // Looked up afresh at each call by position. at() needs a valid index, here 0 to 3.
    CDiskBar *bar(int disk) const { return windowChild<CDiskCopyDialog>(wizard.get())->diskBars().at(disk); }

    // Sends just the press, with no release, so the choice has to happen on the press. sendEvent()
    // returns after the widget has handled it, and the effect can be checked on the next line.
    void clickBlock(int disk, int block)
    {
        CDiskWidget *w = bar(disk)->m_widgets.at(block);
        const QPoint at(w->width() / 2, 20);
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    void clickCaption(int disk)
    {
        // Only a local position is given here, so Qt fills in the global one from the mouse
        // cursor; nothing checked may depend on it.
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar(disk)->m_label, &press);
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data is not
// a test itself: it fills the table from which the slot of the same name is run once per row.
class TestCDiskCopy : public QObject
{
    Q_OBJECT
private slots:
    void checkOfEveryPartitionComesFirst();
    void partitionWithErrorsStopsTheCopy_data();
    void partitionWithErrorsStopsTheCopy();
    void diskWithoutRecordsStillLeadsOn();
    void onlyOtherDisksAtLeastAsLargeAreOffered();
    void choiceEnablesCopy_data();
    void choiceEnablesCopy();
    void copyQueuesTheEngineNumbers_data();
    void copyQueuesTheEngineNumbers();
    void keysAndCloseDuringTheChoice();
    void refusedCopyShowsItsReason();
    void pendingLimitQueuesNothing();
    void helpHiddenOnlyInWinPEModeOne();
    void copiedDiskReachesTheImage();
};

void TestCDiskCopy::checkOfEveryPartitionComesFirst()
{
    CopyBench b;
    // Without this action the partitions would be reported in the text instead of being checked.
    b.f.engine.actionMask = AF_Check;
    // The notifications the engine sends during each check; the last one carries the text "ok"
    // that must appear on the page.
    b.f.engine.setCallbacks("OpCheckPartition",
                            {{Nt_OpBegin, AF_Check}, {Nt_OpInitProgress, 4}, {Nt_OpProgress, 1}, {Nt_TextInfo, 0, 0, "ok"}});
    // Done by hand instead of through open(), to look at the engine between construction and
    // show(): building the wizard alone must not start a check.
    QVERIFY(b.f.load());
    b.wizard.reset(new CDiskCopy(0, nullptr));
    QVERIFY(b.f.calls(QStringLiteral("OpCheckPartition")).isEmpty());
    b.wizard->show();
    QTRY_COMPARE(b.wizard->currentId(), 1);

    // Every record of the source, by its engine numbers, checked read-only (mode 0).
    QCOMPARE(b.f.calls(QStringLiteral("OpCheckPartition")),
             (QStringList{QStringLiteral("OpCheckPartition 10 1 0"), QStringLiteral("OpCheckPartition 10 2 0"),
                          QStringLiteral("OpCheckPartition 10 3 0")}));
    // The sink has to be taken out once the checks are over, or the engine would keep a pointer to
    // an object that may be gone.
    QCOMPARE(b.f.calls(QStringLiteral("SetNotifySink")).last(), QStringLiteral("SetNotifySink null"));
    // Three records give three lines. It is polled because the text may arrive after the change of
    // page.
    QTRY_COMPARE(checkText(b.wizard.get()), QStringLiteral("ok\nok\nok"));
    QVERIFY(b.copy()->isVisible());
    QVERIFY(!b.copy()->isEnabled());
    QVERIFY(b.cancel()->isEnabled());
    // No destination is chosen yet: no caption has the chosen look.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(b.bar(i)->m_label->palette().color(QPalette::Window), QColor(178, 185, 220));
}

// "press" is the button pressed in the error box. The two ways out differ in both the wizard's
// result and the number left in CCommFunction: Check gives Accepted and 1, Close gives Rejected
// and 0.
void TestCDiskCopy::partitionWithErrorsStopsTheCopy_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("msgBoxResult");
    QTest::newRow("user checks") << QStringLiteral("Check") << int(QDialog::Accepted) << 1;
    QTest::newRow("user closes") << QStringLiteral("Close") << int(QDialog::Rejected) << 0;
}

void TestCDiskCopy::partitionWithErrorsStopsTheCopy()
{
    QFETCH(QString, press);
    QFETCH(int, result);
    QFETCH(int, msgBoxResult);

    CopyBench b;
    b.f.engine.actionMask = AF_Check;
    // An answer of 1 makes the wizard treat the partition as one with errors.
    b.f.engine.checkAnswer = 1;
    // CCommFunction is shared by the whole process, and the expected values are 0. Starting from
    // -1 proves that this wizard wrote them and that they are not left over.
    CCommFunction::instance()->setCheckDiskNum(-1);
    CCommFunction::instance()->setCheckPartNum(-1);
    ModalAnswerer answerer;
    // Has to be prepared before the wizard is shown: the box is modal and would otherwise wait for
    // a user.
    answerer.answer(press);
    QVERIFY(b.f.load());
    b.wizard.reset(new CDiskCopy(0, nullptr));
    b.wizard->show();
    // Waits for the wizard to close rather than for page 1, which is not reached on this path.
    QTRY_VERIFY(!b.wizard->isVisible());

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Copy Disk"));
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Sorry, Copy Partition cannot continue.")));
    QCOMPARE(b.wizard->result(), result);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    // Both numbers are positions counted from 0. The partition at fault is disk 10, partition 1
    // for the engine, but 0 and 0 here.
    QCOMPARE(CCommFunction::instance()->getCheckDiskNum(), 0);
    QCOMPARE(CCommFunction::instance()->getCheckPartNum(), 0);
    // The check stopped at the first partition with errors.
    QCOMPARE(b.f.calls(QStringLiteral("OpCheckPartition")).size(), 1);
    QCOMPARE(b.f.calls(QStringLiteral("OpCopyDisk")), QStringList());
}

void TestCDiskCopy::diskWithoutRecordsStillLeadsOn()
{
    CopyBench b;
    // Position 1 now has nothing to check, so no check can end and move the wizard on; it must
    // still reach page 1, with an empty report.
    b.f.engine.disks[1].records.clear();
    QVERIFY(b.open(1));
    QVERIFY(b.cancel()->isEnabled());
    QVERIFY(checkText(b.wizard.get()).isEmpty());
}

void TestCDiskCopy::onlyOtherDisksAtLeastAsLargeAreOffered()
{
    CopyBench b;
    QVERIFY(b.open(0));
    // Partitions without the Check action are reported, not checked.
    QVERIFY(b.f.calls(QStringLiteral("OpCheckPartition")).isEmpty());
    // Partition 2 is the unallocated record of the source, which was given no drive letter.
    QTRY_VERIFY(checkText(b.wizard.get()).contains(
        QStringLiteral("Partititon 2 no driver letter ,can not be check")));

    const QList<QWidget *> holders = destinationRows(b.wizard.get());
    QCOMPARE(holders.size(), 4);
    QList<bool> shown;
    // isVisibleTo() asks whether the row itself is hidden below the wizard, whatever the state of
    // the wizard's own window.
    for (QWidget *h : holders)
        shown << h->isVisibleTo(b.wizard.get());
    // By position: the source is left out, 8000063 sectors equal the source and qualify, 4000000
    // are too few, 16000000 are enough.
    QCOMPARE(shown, (QList<bool>{false, true, false, true}));
    // The caption counts disks by position, so it says 3 and not 13. The size is 16000000 * 512 /
    // 2^30 = 7.63.
    QCOMPARE(b.bar(3)->m_label->text(), QStringLiteral("  Disk3  7.63 GB"));

    // The largest disk as source: nothing to offer, Copy stays off.
    CopyBench large;
    QVERIFY(large.open(3));
    for (QWidget *h : destinationRows(large.wizard.get()))
        QVERIFY(!h->isVisibleTo(large.wizard.get()));
    QVERIFY(!large.copy()->isEnabled());
}

// The rows expecting false use the slot because their disks are hidden and offer nothing to click.
// They show that the wizard refuses such a disk itself and does not rely on the hidden row.
void TestCDiskCopy::choiceEnablesCopy_data()
{
    QTest::addColumn<int>("how");  // 0 a block, 1 the caption, 2 the slot directly
    QTest::addColumn<int>("disk");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("block of a larger disk") << 0 << 3 << true;
    QTest::newRow("caption of a larger disk") << 1 << 3 << true;
    QTest::newRow("caption of an equal disk") << 1 << 1 << true;
    QTest::newRow("a smaller disk") << 2 << 2 << false;
    QTest::newRow("the source itself") << 2 << 0 << false;
}

void TestCDiskCopy::choiceEnablesCopy()
{
    QFETCH(int, how);
    QFETCH(int, disk);
    QFETCH(bool, enabled);

    CopyBench b;
    QVERIFY(b.open(0));
    // Copy is switched on first with a valid disk. A row expecting false then proves that the bad
    // choice turned it off, not that it was never on.
    b.clickCaption(1);
    QVERIFY(b.copy()->isEnabled());
    if (how == 0)
        b.clickBlock(disk, 0);
    else if (how == 1)
        b.clickCaption(disk);
    else
        b.wizard->slotSelectDisk(disk, 0);
    QCOMPARE(b.copy()->isEnabled(), enabled);
    // The other disks return to the normal look.
    for (int i = 0; i < 4; ++i) {
        if (i == disk)
            continue;
        // Disk 1 was chosen at the start, so this also proves that a later choice takes the chosen
        // look away from it.
        QCOMPARE(b.bar(i)->m_label->palette().color(QPalette::Window), QColor(178, 185, 220));
        for (CDiskWidget *w : b.bar(i)->m_widgets)
            QVERIFY(!w->m_selected);
    }
    // The disk chosen last is the one Copy queues.
    if (enabled) {
        b.copy()->click();
        // Position becomes engine number by adding 10: disk 3 gives "OpCopyDisk 10 13 67108848".
        QCOMPARE(b.f.calls(QStringLiteral("OpCopyDisk")),
                 QStringList{QStringLiteral("OpCopyDisk 10 %1 %2").arg(10 + disk).arg(0x3FFFFF0)});
    }
}

void TestCDiskCopy::copyQueuesTheEngineNumbers_data()
{
    QTest::addColumn<bool>("byReturn");
    QTest::newRow("Copy button") << false;
    QTest::newRow("Return key") << true;
}

void TestCDiskCopy::copyQueuesTheEngineNumbers()
{
    QFETCH(bool, byReturn);
    CopyBench b;
    QVERIFY(b.open(0));
    // Block 1 of this disk is its free space; clicking it selects the disk as a whole, just as a
    // partition block does.
    b.clickBlock(3, 1);
    QVERIFY(b.copy()->isEnabled());
    if (byReturn)
        QTest::keyClick(b.wizard.get(), Qt::Key_Return);
    else
        b.copy()->click();
    QCOMPARE(b.f.calls(QStringLiteral("OpCopyDisk")), QStringList{QStringLiteral("OpCopyDisk 10 13 %1").arg(0x3FFFFF0)});
    QCOMPARE(b.wizard->result(), int(QDialog::Accepted));
    QVERIFY(!b.wizard->isVisible());
    // The copy is queued and nothing more: one operation is pending and no commit has been made.
    QCOMPARE(int(b.f.engine.pendingCount()), 1);
    QVERIFY(b.f.calls(QStringLiteral("OpCommit")).isEmpty());
}

void TestCDiskCopy::keysAndCloseDuringTheChoice()
{
    CopyBench b;
    QVERIFY(b.open(0));
    // Escape would close an ordinary dialog, but must leave this wizard open.
    QTest::keyClick(b.wizard.get(), Qt::Key_Escape);
    QVERIFY(b.wizard->isVisible());
    QTest::keyClick(b.wizard.get(), Qt::Key_Return);  // Copy is off
    QVERIFY(b.wizard->isVisible());
    // The keypad's Enter has its own key code and needs a separate test from Return.
    QTest::keyClick(b.wizard.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(b.wizard->isVisible());
    QVERIFY(b.f.calls(QStringLiteral("OpCopyDisk")).isEmpty());
    // The title bar's close works while Cancel does.
    QVERIFY(b.wizard->close());
    QCOMPARE(b.wizard->result(), int(QDialog::Rejected));
    QVERIFY(b.f.calls(QStringLiteral("OpCopyDisk")).isEmpty());
}

void TestCDiskCopy::refusedCopyShowsItsReason()
{
    CopyBench b;
    // Makes the engine refuse the copy, which leads to the error box instead of a queued
    // operation.
    b.f.engine.setResult("OpCopyDisk", -5);
    QVERIFY(b.open(0));
    b.clickCaption(1);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    b.copy()->click();
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box &box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Copy Disk"));
    QVERIFY(box.texts.contains(QStringLiteral("Apply failed!")));
    // The reason is taken from GetErrorText(), so the test follows the program's own wording for
    // -5.
    QVERIFY(box.texts.contains(
        QStringLiteral("Failed to create a copy %1. Please click Close to exit.").arg(GetErrorText(-5))));
    QCOMPARE(b.wizard->result(), int(QDialog::Rejected));
}

void TestCDiskCopy::pendingLimitQueuesNothing()
{
    CopyBench b;
    QVERIFY(b.open(0));
    b.clickCaption(1);
    // Filled up after the choice is made, so the limit has to be tested at the moment of the
    // click.
    b.f.pend(20);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Apply"));
    b.copy()->click();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Apply Operations"));
    // The wizard ends as Rejected although Apply was pressed; the press is told by the 2 in
    // getMsgBoxResult().
    QCOMPARE(b.wizard->result(), int(QDialog::Rejected));
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 2);
    QVERIFY(b.f.calls(QStringLiteral("OpCopyDisk")).isEmpty());
}

void TestCDiskCopy::helpHiddenOnlyInWinPEModeOne()
{
    // The mode must be set before the bench opens the wizard. Help is expected in modes 0 and 2
    // and missing in mode 1.
    for (int mode : {0, 1, 2}) {
        G_WinPEMode = mode;
        CopyBench b;
        const bool opened = b.open(0);
        // Put back before the first QVERIFY, which returns from the function on failure and would
        // leave the mode set for later tests.
        G_WinPEMode = 0;
        QVERIFY(opened);
        QCOMPARE(b.wizard->button(QWizard::HelpButton)->isVisible(), mode != 1);
        QCOMPARE(b.wizard->windowTitle(), QStringLiteral("Disk Copy"));
    }
}

// Copies a disk with a FAT partition onto a second image through the wizard, on the engine
// library the program ships, commits, and finds the partition and its file system on the copy.
void TestCDiskCopy::copiedDiskReachesTheImage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.img"));
    const QString target = dir.filePath(QStringLiteral("target.img"));
    // The partition starts at 2048 * 512 = 1 MiB and is 20480 * 512 = 10 MiB long. mkfs.fat takes
    // its length in blocks of 1024 bytes, hence 10240 below.
    QVERIFY2(ImageFixture::makeImage(source, 64ll << 20, "label: dos\nstart=2048, size=20480, type=6\n"),
             "sfdisk is part of the build's packages");
    QVERIFY(ImageFixture::run(QStringLiteral("mkfs.fat"), {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                                                          QStringLiteral("ORIGIN"), QStringLiteral("--offset"),
                                                          QStringLiteral("2048"), source, QStringLiteral("10240")}));
    {
        // The target is as large as the source, the smallest size that still qualifies. The inner
        // scope closes the file before the engine opens it.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(64ll << 20));
    }

    // Set before the library is loaded and initialised. The order of the paths gives the
    // positions: source 0, target 1.
    qputenv("VELNAR_DISKS", (source + QLatin1Char(':') + target).toLocal8Bit());
    CGetDiskInfo binding;
    QCOMPARE(binding.LoadDll(qEnvironmentVariable("TESSARY_BIN_DIR") + QStringLiteral("/libVelnarLib.so")), 0);
    QCOMPARE(binding.Init(), 0);
    QCOMPARE(binding.getDisk_PartInfo(), 0);
    QCOMPARE(binding.getDiskCount(), 2);
    G_PVL = &binding;
    {
        // The inner scope destroys the wizard while the binding is still in place; G_PVL is
        // cleared and the library released after that.
        ModalAnswerer answerer;
        CDiskCopy wizard(0, nullptr);
        wizard.show();
        // Allows 30 seconds in place of Qt's default of 5, as a real engine is at work.
        QTRY_COMPARE_WITH_TIMEOUT(wizard.currentId(), 1, 30000);
        // value(0) yields an empty box when the list is empty, where at(0) would fail an
        // assertion.
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(QLatin1Char('|'))));
        QVERIFY(destinationRows(&wizard).at(1)->isVisibleTo(&wizard));
        wizard.slotSelectDisk(1, 0);
        QVERIFY(wizard.button(QWizard::CustomButton1)->isEnabled());
        wizard.button(QWizard::CustomButton1)->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(binding.OpCommit(), 0);
    G_PVL = nullptr;
    binding.Release();
    qunsetenv("VELNAR_DISKS");

    QByteArray dump;
    QVERIFY(ImageFixture::run(QStringLiteral("sfdisk"), {QStringLiteral("--dump"), target}, QByteArray(), &dump));
    QVERIFY2(dump.contains("start=        2048, size=       20480"), dump.constData());
    QByteArray probe;
    // blkid takes the offset in bytes: 2048 * 512 = 1048576, the start of the copied partition.
    QVERIFY(ImageFixture::run(QStringLiteral("blkid"),
                             {QStringLiteral("-p"), QStringLiteral("-O"), QString::number(2048 * 512),
                              QStringLiteral("-o"), QStringLiteral("export"), target},
                             QByteArray(), &probe));
    QVERIFY2(probe.contains("TYPE=vfat"), probe.constData());
    // The label was written to the source alone, so finding it here proves that the contents were
    // copied and not just the partition table.
    QVERIFY2(probe.contains("LABEL=ORIGIN"), probe.constData());
}

TESSARY_TEST_CLASS(TestCDiskCopy)
#include "TestCDiskCopy.moc"
