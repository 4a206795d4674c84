/*
 * Operates the delete dialog by mouse and keyboard and checks what it queues, logs and reports,
 * and how it closes. Tests on DeleteFixture read the engine double's call log, while the last test
 * deletes a partition of an sfdisk image and reads its sectors back. The choose() helper turns a
 * short string into shred choices, so a data row can describe a whole user session. Log readers,
 * box answerers and link catchers are created before the click or key, because the dialog does its
 * work inside that event.
 */
#include "CDeletePartitionDlg.h"
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureLog.h"
#include "DialogFixtureUrlCatcher.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

class TestCDeletePartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void requestFollowsTheShredChoice_data();
    void requestFollowsTheShredChoice();
    void shredGroupShowsOnlyForShredding();
    void pendingLimit_data();
    void pendingLimit();
    void refusedDeleteShowsTheReason_data();
    void refusedDeleteShowsTheReason();
    void positionsThatNameNoRecordQueueNothing();
    void helpHiddenInWinPE_data();
    void helpHiddenInWinPE();
    void shreddingReachesTheImage_data();
    void shreddingReachesTheImage();
};

namespace {

// Returns null when the dialog has no push button of that name, so the names must match those in
// the dialog.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

// Clicks the shred choices (on their indicators) in order: 'S' shred, 'N' do not shred, a digit moves the slider.
void choose(CDeletePartitionDlg &dialog, const QString &steps)
{
    auto *shred = dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonSmash"));
    auto *noShred = dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonUnSmash"));
    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("verticalSliderSmashLevel"));
    // Steps run from left to right. "S2N" turns shredding on, moves the slider to 2 and turns
    // shredding off again. A digit sets the slider directly, which works even while it is hidden.
    for (const QChar step : steps) {
        // The click goes 8 pixels from the left edge at half height. QTest would otherwise click
        // the centre, which on a wide radio button can lie beyond its text, where a click does
        // nothing.
        if (step == QLatin1Char('S'))
            QTest::mouseClick(shred, Qt::LeftButton, {}, QPoint(8, shred->height() / 2));
        else if (step == QLatin1Char('N'))
            QTest::mouseClick(noShred, Qt::LeftButton, {}, QPoint(8, noShred->height() / 2));
        else
            slider->setValue(step.digitValue());
    }
}

} // namespace

void TestCDeletePartitionDlg::requestFollowsTheShredChoice_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("byReturn");  // Return on the last choice instead of a click on Delete
    QTest::addColumn<QString>("request");  // DestroyData DectoryLevel as the engine received them
    QTest::addColumn<QString>("shredLog");
    QTest::addColumn<QString>("levelLog");

    QTest::newRow("Delete at once") << "" << false << "0 0" << "false" << "L_LOW";
    QTest::newRow("Return at once") << "" << true << "0 0" << "false" << "L_LOW";
    // The slider counts only together with shredding: its value 2 is left out and level 0 is sent.
    QTest::newRow("slider moved while not shredding") << "2" << false << "0 0" << "false" << "L_LOW";
    QTest::newRow("shred, slider untouched") << "S" << false << "1 0" << "true" << "L_LOW";
    QTest::newRow("shred, Return on the choice") << "S" << true << "1 0" << "true" << "L_LOW";
    QTest::newRow("shred at the middle") << "S1" << false << "1 1" << "true" << "L_MID";
    QTest::newRow("shred at the top") << "S2" << false << "1 2" << "true" << "L_HIGH";
    // Turning shredding off resets the level in the request to 0 but not the slider, which is why
    // the next row gets level 2 back without moving it again.
    QTest::newRow("shred at the top, then no shredding") << "S2N" << false << "0 0" << "false" << "L_LOW";
    QTest::newRow("no shredding, then shred again keeps the level")
        << "S2NS" << false << "1 2" << "true" << "L_HIGH";
}

void TestCDeletePartitionDlg::requestFollowsTheShredChoice()
{
    QFETCH(QString, steps);
    QFETCH(bool, byReturn);
    QFETCH(QString, request);
    QFETCH(QString, shredLog);
    QFETCH(QString, levelLog);

    DeleteFixture f;
    QVERIFY(f.load());
    DialogFixtureLog log;
    // Position 2 of disk position 0 is engine disk 3, partition 13.
    CDeletePartitionDlg dialog(f.binding.get(), 0, 2, nullptr);
    dialog.show();
    choose(dialog, steps);
    // Both watchers stand ready before the dialog is triggered, so a link opened or a box shown by
    // Return would be noticed.
    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    if (byReturn) {
        // Picks the radio button that is checked at this point. The Return rows use just "" and
        // "S", so an empty string is enough to tell them apart; a row ending in 'N' would need the
        // other button.
        auto *choice = dialog.findChild<QRadioButton *>(steps.isEmpty() ? "radioButtonUnSmash" : "radioButtonSmash");
        QVERIFY(focusInWindow(&dialog, choice));
        // Sent to the widget that holds the focus, the way a real key press arrives, so the
        // dialog's own handling of Return is what is tested.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        QTest::mouseClick(button(&dialog, "pushButtonOk"), Qt::LeftButton);
    }
    // Return deletes as Delete does, and opens nothing else.
    QCOMPARE(browser.urls, QList<QUrl>());
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));

    // For the row "S2" the whole line is "OpAddRemove 3 13 1 2": engine disk, engine partition,
    // shred flag and level.
    QCOMPARE(f.calls(QStringLiteral("OpAddRemove")), QStringList{QStringLiteral("OpAddRemove 3 13 ") + request});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(int(f.engine.pendingCount()), 1);
    // The list comparison fixes the number and the order of the log lines as well as their text;
    // the level is logged by name, L_LOW for 0, L_MID for 1 and L_HIGH for 2.
    QCOMPARE(log.tails(QStringLiteral("CDeletePartitionDlg accept() [")),
             (QStringList{QStringLiteral("CDeletePartitionDlg accept() [disk_num]3"),
                          QStringLiteral("CDeletePartitionDlg accept() [part_num]13"),
                          QStringLiteral("CDeletePartitionDlg accept() [DestroyData]") + shredLog,
                          QStringLiteral("CDeletePartitionDlg accept() [DectoryLevel]") + levelLog}));
    for (const QString &line : log.lines(QStringLiteral("CDeletePartitionDlg accept() [")))
        QVERIFY2(line.contains(QLatin1String(" DEBUG ")), qPrintable(line));
}

void TestCDeletePartitionDlg::shredGroupShowsOnlyForShredding()
{
    DeleteFixture f;
    QVERIFY(f.load());
    CDeletePartitionDlg dialog(f.binding.get(), 0, 0, nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Partition"));
    // Masking with both flags and expecting just one proves two things: the title is there and the
    // context help button is not.
    QCOMPARE(dialog.windowFlags() & (Qt::WindowContextHelpButtonHint | Qt::WindowTitleHint), Qt::WindowTitleHint);

    const char *const group[] = {"verticalSliderSmashLevel", "label_4", "label_5", "label_6", "label_8",
                                 "label_9", "label_10", "label_11", "label_12"};
    // True when the whole group is in the expected state. A name that is not found gives false for
    // either state, so a renamed widget cannot pass as hidden.
    auto groupVisible = [&](bool expected) {
        for (const char *name : group) {
            QWidget *w = dialog.findChild<QWidget *>(QLatin1String(name));
            if (!w || w->isVisible() != expected)
                return false;
        }
        return true;
    };
    auto label = [&](const char *name) { return dialog.findChild<QLabel *>(QLatin1String(name)); };

    QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("radioButtonUnSmash"))->isChecked());
    // Not shredding is the starting choice, so the slider and its texts are hidden until the user
    // asks for them.
    QVERIFY(groupVisible(false));
    QVERIFY(!label("label")->isVisible());
    QVERIFY(label("label_7")->isVisible());
    QCOMPARE(label("label_7")->text(), QStringLiteral("Reboot is required."));

    auto *slider = dialog.findChild<QSlider *>(QStringLiteral("verticalSliderSmashLevel"));
    choose(dialog, QStringLiteral("S"));
    QVERIFY(groupVisible(true));
    QCOMPARE(slider->value(), 0);
    // Each level's name sits beside its slider position: the top is the strongest.
    QVERIFY(label("label_4")->y() < label("label_5")->y());
    QVERIFY(label("label_5")->y() < label("label_6")->y());
    // Lets waiting layout events run, so that the labels have their final sizes when they are
    // checked for cut text.
    QTest::qWait(0);
    QCOMPARE(cutTexts(&dialog), QStringList());
    QCOMPARE(label("label_4")->text(), QStringLiteral("Advanced"));
    QCOMPARE(label("label_8")->text(),
             QStringLiteral("This will shred your files for 35 times and takes the longest time."));
    QCOMPARE(label("label_10")->text(),
             QStringLiteral("This will shred your files for 3 times and takes tens of minutes."));
    QVERIFY(!label("label_11")->pixmap(Qt::ReturnByValue).isNull());

    // Hiding the group must not move the slider, which stays at 2. Changing the choices queues
    // nothing by itself either; that takes a click on Delete.
    choose(dialog, QStringLiteral("2N"));
    QVERIFY(groupVisible(false));
    QCOMPARE(slider->value(), 2);
    QVERIFY(f.calls(QStringLiteral("OpAddRemove")).isEmpty());

    QTest::mouseClick(button(&dialog, "pushButtonCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(int(f.engine.pendingCount()), 0);
}

void TestCDeletePartitionDlg::pendingLimit_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    // How the answer is handed on through CCommFunction: 2 for Apply, 0 for Cancel. It is also 0
    // when nothing was asked.
    QTest::addColumn<int>("msgBoxResult");

    // The limit is checked before the new request is added: with 19 waiting, the delete becomes
    // the 20th and goes through, while 20 or more bring up the question.
    QTest::newRow("19 pending: queued") << 19 << QString() << false << 0;
    QTest::newRow("20 pending, Apply") << 20 << "Apply" << true << 2;
    QTest::newRow("20 pending, Cancel") << 20 << "Cancel" << true << 0;
    QTest::newRow("25 pending, Apply") << 25 << "Apply" << true << 2;
}

void TestCDeletePartitionDlg::pendingLimit()
{
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(int, msgBoxResult);

    DeleteFixture f;
    QVERIFY(f.load());
    // Fills the queue up to the wanted number with empty operations before the dialog looks at it.
    f.pend(pending);
    ModalAnswerer answerer;
    if (asked)
        answerer.answer(answer);
    CDeletePartitionDlg dialog(f.binding.get(), 0, 0, nullptr);
    dialog.show();
    choose(dialog, QStringLiteral("S1"));
    QTest::mouseClick(button(&dialog, "pushButtonOk"), Qt::LeftButton);

    QVERIFY(!dialog.isVisible());
    // The dialog is rejected after Apply as well as after Cancel, so this result is what tells the
    // two answers apart.
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    if (!asked) {
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(f.calls(QStringLiteral("OpAddRemove")), QStringList{QStringLiteral("OpAddRemove 3 11 1 1")});
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Apply Operations"));
    QVERIFY(box.texts.contains(QStringLiteral("Please apply the pending operations now!")));
    QVERIFY(box.texts.contains(QStringLiteral(
        "For the best performance, pending operations should be no more than 20. Apply all pending operations now?")));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("Apply"), QStringLiteral("Cancel")}));
    // Even with Apply the dialog does not queue its own delete or run the waiting ones: with 20
    // pending before, 20 are pending after.
    QVERIFY(f.calls(QStringLiteral("OpAddRemove")).isEmpty());
    QCOMPARE(int(f.engine.pendingCount()), pending);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestCDeletePartitionDlg::refusedDeleteShowsTheReason_data()
{
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("picture");

    // Known codes are turned into a phrase and others into "unknown error", as -9999 shows. The
    // picture depends on the code too: -22 is shown without one.
    QTest::newRow("input/output error") << -5 << "due to input/output error" << true;
    QTest::newRow("invalid argument: no picture") << -22 << "due to invalid argument" << false;
    QTest::newRow("code without a phrase") << -9999 << "due to unknown error" << true;
}

void TestCDeletePartitionDlg::refusedDeleteShowsTheReason()
{
    QFETCH(int, rc);
    QFETCH(QString, reason);
    QFETCH(bool, picture);

    DeleteFixture f;
    QVERIFY(f.load());
    f.engine.setResult("OpAddRemove", rc);
    DialogFixtureLog log;
    ModalAnswerer answerer;
    // Starts as the opposite of the expected value, so that the comparison below fails if the
    // callback never runs. When no picture is expected it starts as true and must be set to false.
    bool hadPicture = !picture;
    // The box is examined inside the callback, while it is still open.
    answerer.answer(QStringLiteral("Close"), [&](QWidget *box) { hadPicture = boxHasPicture(box); });
    CDeletePartitionDlg dialog(f.binding.get(), 0, 3, nullptr);
    dialog.show();
    QTest::mouseClick(button(&dialog, "pushButtonOk"), Qt::LeftButton);

    QCOMPARE(answerer.seen().size(), 1);
    const ModalAnswerer::Box box = answerer.seen().at(0);
    QCOMPARE(box.title, QStringLiteral("Delete Partition"));
    QVERIFY2(box.texts.contains(QStringLiteral("Failed to delete selected partition!")), qPrintable(box.texts.join('|')));
    QVERIFY2(box.texts.contains(QStringLiteral("Failed to delete selected partition %1. Please click Close to exit.")
                                    .arg(reason)),
             qPrintable(box.texts.join('|')));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});
    QCOMPARE(hadPicture, picture);
    // A refused delete closes the dialog once the message is dismissed; the user is not brought
    // back to it.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    const QStringList warn = log.lines(QStringLiteral("Failed to OpAddRemove!"));
    QCOMPARE(warn.size(), 1);
    QVERIFY(warn.at(0).contains(QLatin1String(" WARN ")));
    QVERIFY(warn.at(0).endsWith(QLatin1String("CDeletePartitionDlg::accept() Failed to OpAddRemove!")));
}

void TestCDeletePartitionDlg::positionsThatNameNoRecordQueueNothing()
{
    // Out-of-range positions must not fall back to some record (a zeroed one names engine
    // disk 0, partition 0).
    DeleteFixture f;
    QVERIFY(f.load());
    // One past the four records of disk position 0, one past the two disks, and a negative value
    // for each index.
    const QList<QPair<int, int>> positions{{0, 4}, {2, 0}, {-1, 0}, {1, -1}};
    for (const auto &p : positions) {
        // A new dialog for each pair, so that the result of one round cannot be taken for that of
        // the next.
        CDeletePartitionDlg dialog(f.binding.get(), p.first, p.second, nullptr);
        dialog.show();
        QTest::mouseClick(button(&dialog, "pushButtonOk"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Checked once after the loop: the call log covers the four rounds together.
    QVERIFY(f.calls(QStringLiteral("OpAddRemove")).isEmpty());
}

void TestCDeletePartitionDlg::helpHiddenInWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::addColumn<bool>("helpShown");
    QTest::newRow("normal") << 0 << true;
    QTest::newRow("WinPE 1") << 1 << false;
    // Help is hidden for any non-zero mode, not just for 1.
    QTest::newRow("WinPE other non-zero") << 2 << false;
}

void TestCDeletePartitionDlg::helpHiddenInWinPE()
{
    QFETCH(int, winPE);
    QFETCH(bool, helpShown);
    DeleteFixture f;
    QVERIFY(f.load());
    // The mode is set just around the constructor, which is where the dialog has to read it. It is
    // restored before the check, because a failing QCOMPARE returns from the test and would leave
    // the changed global to later tests.
    const int saved = G_WinPEMode;
    G_WinPEMode = winPE;
    CDeletePartitionDlg dialog(f.binding.get(), 0, 0, nullptr);
    G_WinPEMode = saved;
    dialog.show();
    QCOMPARE(button(&dialog, "pushButtonHelp")->isVisible(), helpShown);
}

void TestCDeletePartitionDlg::shreddingReachesTheImage_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("wiped");
    QTest::newRow("delete keeps the data") << "" << false;
    QTest::newRow("shred at the middle wipes it") << "S1" << true;
}

void TestCDeletePartitionDlg::shreddingReachesTheImage()
{
    QFETCH(QString, steps);
    QFETCH(bool, wiped);

    ImageFixture disk;
    // Two partitions, so that the test can tell that deleting the second one leaves the first in
    // place.
    QVERIFY2(disk.make("start=2048, size=4096, type=6\nstart=8192, size=4096, type=7\n"),
             "sfdisk is part of the build's packages");
    // Covers the second partition completely: 4096 sectors of 512 bytes are 2 MiB, written from
    // byte 8192 * 512 = 4194304. A byte other than zero is needed, as wiped sectors are expected
    // to read as zeros.
    const QByteArray pattern(4096 * 512, '\xAB');
    QVERIFY(disk.write(8192ll * 512, pattern));
    QVERIFY(disk.load());
    const int position = disk.position(8192);
    QVERIFY(position >= 0);

    {
        CDeletePartitionDlg dialog(G_PVL, 0, position, nullptr);
        dialog.show();
        choose(dialog, steps);
        QTest::mouseClick(button(&dialog, "pushButtonOk"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Delete has only queued the request so far; the table and the data change with the commit
    // that follows.
    QCOMPARE(disk.binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    // The record is gone from the engine's lists, while the neighbour at sector 2048 is still
    // found.
    QCOMPARE(disk.position(8192), -1);
    QVERIFY(disk.position(2048) >= 0);
    disk.unload();

    // sfdisk reads the table from the image itself, so this does not rely on the engine's own
    // view.
    QCOMPARE(disk.sfdiskPartitions(), QStringList{QStringLiteral("start=2048 size=4096 type=6")});
    const QByteArray after = disk.read(8192ll * 512, pattern.size());
    // Without shredding only the table entry goes and the pattern stays readable. With it, the
    // full 2 MiB must have been overwritten, up to the last byte.
    QCOMPARE(after == pattern, !wiped);
    if (wiped)
        QCOMPARE(after, QByteArray(pattern.size(), '\0'));
}

TESSARY_TEST_CLASS(TestCDeletePartitionDlg)
#include "TestCDeletePartitionDlg.moc"
