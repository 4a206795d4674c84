/*
 * Checks the wizard that queues the deletion of all partitions of a disk, with or without
 * shredding the data. A typical case loads a DeleteFixture, shows the wizard, plays a short string
 * of choices through choose(), presses Delete and compares the recorded OpAddDeleteAll request
 * with the choices. The fixture has to be loaded before the wizard is built, and a ModalAnswerer
 * prepared before a press that opens a box. The last case runs against a disk image, commits, and
 * reads the bytes back to see what was removed and what was kept.
 */
#include "CDiskDeleteAllPartition.h"
#include "CSetDeleteDialog.h"
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureLog.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowChild.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

// No init() or cleanup() slot resets anything between cases: each builds its own fixture, and a
// case that changes G_WinPEMode puts it back itself.
class TestCDiskDeleteAllPartition : public QObject
{
    Q_OBJECT
private slots:
    void requestFollowsTheShredChoice_data();
    void requestFollowsTheShredChoice();
    void pageAndButtons();
    void keys();
    void helpHiddenInWinPE_data();
    void helpHiddenInWinPE();
    void pendingLimit_data();
    void pendingLimit();
    void refusedDeleteShowsTheReason();
    void shreddedDiskOnTheImage_data();
    void shreddedDiskOnTheImage();
};

namespace {

// 'S' shred, 'N' do not shred, a digit moves the level slider.
void choose(CDiskDeleteAllPartition &wizard, const QString &steps)
{
    auto *shred = windowChild<QRadioButton>(&wizard, QStringLiteral("shredButton"));
    auto *noShred = windowChild<QRadioButton>(&wizard, QStringLiteral("noShredButton"));
    // The steps are played from left to right: "S2N" chooses shredding, moves the slider to 2,
    // then turns shredding off.
    for (const QChar step : steps) {
        // The click goes 8 pixels from the left edge, near the round mark. A radio button ignores
        // clicks outside its mark and text, so the middle of a wide widget could miss.
        if (step == QLatin1Char('S'))
            QTest::mouseClick(shred, Qt::LeftButton, {}, QPoint(8, shred->height() / 2));
        else if (step == QLatin1Char('N'))
            QTest::mouseClick(noShred, Qt::LeftButton, {}, QPoint(8, noShred->height() / 2));
        else
            windowChild<QSlider>(&wizard, QStringLiteral("levelSlider"))->setValue(step.digitValue());
    }
}

// If Delete opens a modal box, this returns only after the box is answered, so the answer must be
// set up beforehand.
void pressDelete(CDiskDeleteAllPartition &wizard)
{
    QAbstractButton *button = wizard.button(QWizard::CustomButton1);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// "steps" is the string for choose(); "destroy" and "level" are the two values expected in the
// engine's request.
void TestCDiskDeleteAllPartition::requestFollowsTheShredChoice_data()
{
    QTest::addColumn<int>("diskIndex");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("destroy");
    QTest::addColumn<int>("level");

    QTest::newRow("Delete at once") << 0 << "" << 0 << 0;
    QTest::newRow("second disk") << 1 << "" << 0 << 0;
    // The slider stood at 2, but without shredding the request must carry level 0.
    QTest::newRow("no shredding whatever the slider showed") << 0 << "S2N" << 0 << 0;
    QTest::newRow("shred at Primary") << 0 << "S" << 1 << 0;
    QTest::newRow("shred at Medium") << 1 << "S1" << 1 << 1;
    QTest::newRow("shred at Advanced") << 0 << "S2" << 1 << 2;
    // Choosing shredding anew puts the slider back to its start, so the 2 set earlier must not
    // reappear.
    QTest::newRow("shred again starts at Primary") << 0 << "S2NS" << 1 << 0;
}

void TestCDiskDeleteAllPartition::requestFollowsTheShredChoice()
{
    QFETCH(int, diskIndex);
    QFETCH(QString, steps);
    QFETCH(int, destroy);
    QFETCH(int, level);

    DeleteFixture f;
    QVERIFY(f.load());
    // Created before the wizard so that the lines written by accept() are caught.
    DialogFixtureLog log;
    CDiskDeleteAllPartition wizard(diskIndex, 2, nullptr);
    wizard.show();
    choose(wizard, steps);
    pressDelete(wizard);

    // Disk positions 0 and 1 are engine disks 3 and 9.
    const int diskNum = diskIndex == 0 ? 3 : 9;
    // The recorded call shows the disk and the destroy flag only; the level has to be read from
    // the stored request below.
    QCOMPARE(f.calls(QStringLiteral("OpAddDeleteAll")),
             QStringList{QStringLiteral("OpAddDeleteAll %1 %2").arg(diskNum).arg(destroy)});
    QCOMPARE(f.engine.deleteAllRequests.size(), size_t(1));
    QCOMPARE(int(f.engine.deleteAllRequests.at(0).DestroyData), destroy);
    QCOMPARE(int(f.engine.deleteAllRequests.at(0).DectoryLevel), level);
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QVERIFY(!wizard.isVisible());
    // Only queued: the deletion waits for Apply.
    QCOMPARE(int(f.engine.pendingCount()), 1);
    QCOMPARE(f.engine.callCount("OpCommit"), 0);

    // The opening bracket narrows the search to the lines that report a value. Three are expected,
    // in the order of the list below.
    const QStringList lines = log.lines(QStringLiteral("CDiskDeleteAllPartition::accept() ["));
    QCOMPARE(lines.size(), 3);
    const QStringList expected{QStringLiteral("CDiskDeleteAllPartition::accept() [m_SelectDiskNo] %1").arg(diskIndex),
                               QStringLiteral("CDiskDeleteAllPartition::accept() [DectoryLevel] %1").arg(level),
                               QStringLiteral("CDiskDeleteAllPartition::accept() [disk_num] %1").arg(diskNum)};
    for (int i = 0; i < 3; ++i) {
        // endsWith() is used because each line begins with other text, such as the level " INFO ".
        QVERIFY2(lines.at(i).endsWith(expected.at(i)) && lines.at(i).contains(QLatin1String(" INFO ")),
                 qPrintable(lines.at(i)));
    }
}

void TestCDiskDeleteAllPartition::pageAndButtons()
{
    DeleteFixture f;
    QVERIFY(f.load());
    CDiskDeleteAllPartition wizard(0, 0, nullptr);
    wizard.show();
    // A widget has the focus only in an active window, so the focus checks further down depend on
    // this wait.
    QVERIFY(QTest::qWaitForWindowActive(&wizard));

    QCOMPARE(wizard.windowTitle(), QStringLiteral("Delete All Partitions"));
    QVERIFY(!(wizard.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(wizard.size(), QSize(633, 449));
    // The wizard has a single page, which is why Back, Next and Finish are expected to be absent.
    QCOMPARE(wizard.pageIds(), QList<int>{0});
    QWizardPage *page = wizard.page(0);
    QCOMPARE(page->title(), QStringLiteral("Delete All Partitions"));
    QCOMPARE(page->subTitle(),
             QStringLiteral("Here you can delete all partitions on the hard disk,and shred files on it(optional)."));
    QCOMPARE(windowChild<QRadioButton>(&wizard, QStringLiteral("shredButton"))->text(),
             QStringLiteral("Shred files.\t\t          Reboot is required ."));

    const QList<QWizard::WizardButton> shown{QWizard::HelpButton, QWizard::CustomButton1, QWizard::CancelButton};
    const QList<QWizard::WizardButton> absent{QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton,
                                              QWizard::CommitButton};
    for (QWizard::WizardButton which : shown)
        QVERIFY(wizard.button(which)->isVisible());
    for (QWizard::WizardButton which : absent)
        QVERIFY(!wizard.button(which)->isVisible());
    QCOMPARE(wizard.button(QWizard::CustomButton1)->text(), QStringLiteral("Delete"));
    // From left to right: Help, Delete, Cancel.
    QVERIFY(wizard.button(QWizard::HelpButton)->x() < wizard.button(QWizard::CustomButton1)->x());
    QVERIFY(wizard.button(QWizard::CustomButton1)->x() < wizard.button(QWizard::CancelButton)->x());

    // The level panel and the warning show only while shredding is chosen; "Delete" takes the
    // focus after the start and after every choice.
    auto *panel = windowChild<QWidget>(&wizard, QStringLiteral("levelPanel"));
    auto *note = windowChild<QLabel>(&wizard, QStringLiteral("warningNote"));
    auto *picture = windowChild<QLabel>(&wizard, QStringLiteral("warningPicture"));
    QVERIFY(!panel->isVisible() && !note->isVisible() && !picture->isVisible());
    // Polled, because the focus may reach the button only after the window is shown.
    QTRY_VERIFY(wizard.button(QWizard::CustomButton1)->hasFocus());
    choose(wizard, QStringLiteral("S"));
    QVERIFY(panel->isVisible() && note->isVisible() && picture->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Please note that files can not be recovered after shredded!"));
    // Lets the pending layout events run, so the labels have their final size before cutTexts()
    // looks for clipped text.
    QTest::qWait(0);
    // The texts are joined so that a failure prints the ones that were cut.
    QCOMPARE(cutTexts(&wizard).join("|"), QString());
    QVERIFY(wizard.button(QWizard::CustomButton1)->hasFocus());
    // Moves the focus away first; otherwise the check after "N" would pass even if the choice did
    // nothing to the focus.
    wizard.button(QWizard::CancelButton)->setFocus();
    choose(wizard, QStringLiteral("N"));
    QVERIFY(!panel->isVisible() && !note->isVisible() && !picture->isVisible());
    QVERIFY(wizard.button(QWizard::CustomButton1)->hasFocus());

    // Cancel ends the wizard as Rejected, and the choices made before it queue nothing.
    QTest::mouseClick(wizard.button(QWizard::CancelButton), Qt::LeftButton);
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(f.calls(QStringLiteral("OpAddDeleteAll")).isEmpty());
}

void TestCDiskDeleteAllPartition::keys()
{
    DeleteFixture f;
    QVERIFY(f.load());
    CDiskDeleteAllPartition wizard(1, 0, nullptr);
    wizard.show();
    // Made before the keys so that the request at the end shows whether Return takes over the
    // current choices.
    choose(wizard, QStringLiteral("S1"));

    // Escape must neither close the wizard nor queue a request.
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QVERIFY(wizard.isVisible());
    QVERIFY(f.calls(QStringLiteral("OpAddDeleteAll")).isEmpty());

    // Return does the work of Delete: position 1 is engine disk 9, with shredding on and level 1.
    QTest::keyClick(&wizard, Qt::Key_Return);
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QCOMPARE(f.calls(QStringLiteral("OpAddDeleteAll")), QStringList{QStringLiteral("OpAddDeleteAll 9 1")});
    QCOMPARE(int(f.engine.deleteAllRequests.at(0).DectoryLevel), 1);
}

// Here a mode of 1 or 5 hides Help, while the copy wizard still shows it in mode 2.
void TestCDiskDeleteAllPartition::helpHiddenInWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::addColumn<bool>("helpShown");
    QTest::newRow("normal") << 0 << true;
    QTest::newRow("WinPE 1") << 1 << false;
    QTest::newRow("WinPE other non-zero") << 5 << false;
}

void TestCDiskDeleteAllPartition::helpHiddenInWinPE()
{
    QFETCH(int, winPE);
    QFETCH(bool, helpShown);
    DeleteFixture f;
    QVERIFY(f.load());
    const int saved = G_WinPEMode;
    G_WinPEMode = winPE;
    CDiskDeleteAllPartition wizard(0, 0, nullptr);
    // Restored as soon as the wizard is built, so the mode has to be read in the constructor. It
    // also keeps a failing check from leaving the mode changed for later cases.
    G_WinPEMode = saved;
    wizard.show();
    QCOMPARE(wizard.button(QWizard::HelpButton)->isVisible(), helpShown);
    QVERIFY(wizard.button(QWizard::CustomButton1)->isVisible());
}

// The limit lies between 19 and 20: with 19 operations pending the request is still queued, with
// 20 a box asks to apply them first. An empty "answer" stands for the row where no box may appear.
void TestCDiskDeleteAllPartition::pendingLimit_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("msgBoxResult");
    QTest::newRow("19 pending: queued") << 19 << QString() << 0;
    QTest::newRow("20 pending, Apply") << 20 << "Apply" << 2;
    QTest::newRow("20 pending, Cancel") << 20 << "Cancel" << 0;
}

void TestCDiskDeleteAllPartition::pendingLimit()
{
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(int, msgBoxResult);

    DeleteFixture f;
    QVERIFY(f.load());
    // Fills the queue before the wizard exists, so the press of Delete meets it at the given
    // length.
    f.pend(pending);
    ModalAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    CDiskDeleteAllPartition wizard(0, 0, nullptr);
    wizard.show();
    pressDelete(wizard);

    QVERIFY(!wizard.isVisible());
    // The wizard closes as Rejected after both Apply and Cancel; this number is what tells them
    // apart, 2 for Apply and 0 for Cancel.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    if (answer.isEmpty()) {
        // On the row with 19 the answerer has no answer prepared and serves to prove that no box
        // came up.
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(f.calls(QStringLiteral("OpAddDeleteAll")).size(), 1);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Apply Operations"));
    QVERIFY(answerer.seen().at(0).texts.contains(QStringLiteral("Please apply the pending operations now!")));
    // The request is dropped, not added later: even after Apply, the user has to start the
    // deletion again.
    QVERIFY(f.calls(QStringLiteral("OpAddDeleteAll")).isEmpty());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
}

void TestCDiskDeleteAllPartition::refusedDeleteShowsTheReason()
{
    DeleteFixture f;
    QVERIFY(f.load());
    // A refusal with -5 must reach the user as the words "input/output error" in the box.
    f.engine.setResult("OpAddDeleteAll", -5);
    DialogFixtureLog log;
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Close"));
    CDiskDeleteAllPartition wizard(0, 0, nullptr);
    wizard.show();
    pressDelete(wizard);

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Delete Disk"));
    QVERIFY(box.texts.contains(QStringLiteral("Failed to delete all partition!")));
    QVERIFY2(box.texts.contains(
                 QStringLiteral("Failed to delete all partition due to input/output error. Please click Close to exit.")),
             qPrintable(box.texts.join('|')));
    // Close is the single way out of the box, and the wizard then ends as Rejected.
    QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    QVERIFY(!wizard.isVisible());
    QVERIFY(log.lines(QStringLiteral(" WARN ")).isEmpty());
}

// Both rows remove the partitions. They differ in the data: deleting alone leaves the sectors as
// they were, shredding overwrites them with zeros.
void TestCDiskDeleteAllPartition::shreddedDiskOnTheImage_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("wiped");
    QTest::newRow("delete all keeps the data") << "" << false;
    QTest::newRow("shred at Primary wipes it") << "S" << true;
}

void TestCDiskDeleteAllPartition::shreddedDiskOnTheImage()
{
    QFETCH(QString, steps);
    QFETCH(bool, wiped);

    ImageFixture disk;
    // Two partitions of 4096 sectors, 2 MiB each, starting at 1 MiB and 4 MiB. Both are checked,
    // so wiping just the first would be noticed.
    QVERIFY2(disk.make("start=2048, size=4096, type=6\nstart=8192, size=4096, type=b\n"),
             "sfdisk is part of the build's packages");
    // Fills a whole partition: 4096 * 512 = 2097152 bytes. The value is not zero, so a wiped area
    // cannot be confused with one that kept its data.
    const QByteArray pattern(4096 * 512, '\x5C');
    QVERIFY(disk.write(2048ll * 512, pattern));
    QVERIFY(disk.write(8192ll * 512, pattern));
    // Loaded after the pattern is written, so the engine starts from the finished image.
    QVERIFY(disk.load());

    {
        CDiskDeleteAllPartition wizard(0, 0, nullptr);
        wizard.show();
        choose(wizard, steps);
        pressDelete(wizard);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.binding.OpGetPendingCount(), 1);
    // The wizard has only queued the deletion; the image is changed by this commit.
    QCOMPARE(disk.commit(), 0);
    // -1 means that the engine no longer finds a partition starting at that sector.
    QCOMPARE(disk.position(2048), -1);
    QCOMPARE(disk.position(8192), -1);
    // The engine lets go of the image before it is read back directly below.
    disk.unload();

    QCOMPARE(disk.sfdiskPartitions(), QStringList());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(int(disk.mbrEntry(i).type), 0);
    // The four table entries are empty, but the signature in bytes 510 and 511 must stay, so that
    // the disk still has a valid partition table.
    QCOMPARE(disk.read(510, 2), QByteArray("\x55\xaa", 2));
    for (qint64 start : {2048, 8192}) {
        const QByteArray after = disk.read(start * 512, pattern.size());
        // Checks both directions: the pattern must survive a plain deletion and must be gone after
        // shredding. The second check then demands zeros over the full length, as a partial wipe
        // would also differ from the pattern.
        QCOMPARE(after == pattern, !wiped);
        if (wiped)
            QCOMPARE(after, QByteArray(pattern.size(), '\0'));
    }
}

TESSARY_TEST_CLASS(TestCDiskDeleteAllPartition)
#include "TestCDiskDeleteAllPartition.moc"
