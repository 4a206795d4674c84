/*
 * Runs one set of data-driven checks over several modal dialogs, each built from a short kind
 * string. The same string picks the dialog in makeDialog and, in operationOf, the engine call its
 * OK button should queue, so the two functions have to stay in step. A test loads a DeleteFixture
 * first, builds the dialog on list positions, clicks buttons found by object name, and then reads
 * the engine's call log, the dialog's result and the boxes a ModalAnswerer saw. The answerer has
 * to exist before the click, because a modal box runs inside it.
 */
#include "CChangeDriverDialog.h"
#include "CChangeLetterDialog.h"
#include "CConvertTypeDialog.h"
#include "CHidePartitionDialog.h"
#include "DeleteFixture.h"
#include "DialogFixtureUrlCatcher.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "SetActiveDialog.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

// What the property dialogs share, checked on each of them: the pending-limit question, the
// failure box, key handling, Help in WinPE mode and the refusal of positions that name no
// record. The dialogs' own texts and requests are in their own test classes.
class TestCPropertyDialogFrame : public QObject
{
    Q_OBJECT
private slots:
    void pendingLimit_data();
    void pendingLimit();
    void refusedRequestShowsTheReason_data();
    void refusedRequestShowsTheReason();
    void keysNeverCloseNorQueue_data();
    void keysNeverCloseNorQueue();
    void frameAndWinPE_data();
    void frameAndWinPE();
    void positionsThatNameNoRecordQueueNothing_data();
    void positionsThatNameNoRecordQueueNothing();

private:
    static void addKinds();
};

namespace {

// Each dialog on the FAT32 record at position [0][2] (engine disk 3, partition 13).
std::unique_ptr<QDialog> makeDialog(const QString &kind, int disk = 0, int part = 2)
{
    // The kinds follow the queued operation and not the class names: "letter" builds
    // CChangeDriverDialog and expects OpAddChangeLetter, while "label" builds CChangeLetterDialog
    // and expects OpAddSetLabel.
    if (kind == QLatin1String("letter"))
        return std::unique_ptr<QDialog>(new CChangeDriverDialog(disk, part, nullptr));
    if (kind == QLatin1String("label"))
        return std::unique_ptr<QDialog>(new CChangeLetterDialog(disk, part, nullptr));
    // Hide and unhide share one class; the third argument is 1 to hide and 0 to unhide.
    if (kind == QLatin1String("hide"))
        return std::unique_ptr<QDialog>(new CHidePartitionDialog(disk, part, 1, nullptr));
    if (kind == QLatin1String("unhide"))
        return std::unique_ptr<QDialog>(new CHidePartitionDialog(disk, part, 0, nullptr));
    if (kind == QLatin1String("convert"))
        return std::unique_ptr<QDialog>(new CConvertTypeDialog(disk, part, nullptr));
    // "active" arrives here by falling through, and so would an unknown kind. In operationOf an
    // unknown kind falls through to OpAddHide instead, so a new kind needs a branch in both
    // functions.
    return std::unique_ptr<QDialog>(new SetActiveDialog(disk, part, 1, nullptr));
}

// Gives the name under which the engine logs the request of a kind's OK button. The tests use it
// both to read the call log and to choose which call is made to fail.
QString operationOf(const QString &kind)
{
    if (kind == QLatin1String("letter"))
        return QStringLiteral("OpAddChangeLetter");
    if (kind == QLatin1String("label"))
        return QStringLiteral("OpAddSetLabel");
    if (kind == QLatin1String("active"))
        return QStringLiteral("OpAddSetActive");
    if (kind == QLatin1String("convert"))
        return QStringLiteral("OpAddConvert");
    // Shared by "hide" and "unhide": both directions go through the same engine call.
    return QStringLiteral("OpAddHide");
}

// The result is null when the dialog has no button of that object name, and callers use it
// unchecked, so the names belong to the contract with the dialogs.
QPushButton *frameButton(QDialog *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

void TestCPropertyDialogFrame::addKinds()
{
    // Rows go into the table of the _data method that calls this, which must have added the "kind"
    // column first. "convert" is absent here, and the one test that covers it adds its row itself.
    for (const char *kind : {"letter", "label", "hide", "unhide", "active"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestCPropertyDialogFrame::pendingLimit_data()
{
    QTest::addColumn<QString>("kind");
    addKinds();
}

void TestCPropertyDialogFrame::pendingLimit()
{
    QFETCH(QString, kind);
    const QString operation = operationOf(kind);

    // 19 pending: the request is queued and the dialog accepted.
    {
        DeleteFixture f;
        // 'K' - 'A' is 10, so the mask is 0x400, a single bit: K is the one letter marked free.
        f.engine.freeLetterMask = 1u << ('K' - 'A');
        QVERIFY(f.load());
        // One below the limit. The dialog's own request becomes the twentieth, which is still
        // allowed.
        f.pend(19);
        ModalAnswerer answerer;
        auto dialog = makeDialog(kind);
        dialog->show();
        QTest::mouseClick(frameButton(dialog.get(), "okButton"), Qt::LeftButton);
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(f.calls(operation).size(), 1);
        // The log must show engine numbers 3 and 13, not the list positions 0 and 2 given to the
        // dialog. Only the start is compared because the remaining arguments differ between the
        // operations.
        QVERIFY(f.calls(operation).at(0).startsWith(operation + QStringLiteral(" 3 13")));
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
    }
    // 20 pending: only the question, the user's answer stays for the opener.
    for (const QString &answer : {QStringLiteral("Apply"), QStringLiteral("Cancel")}) {
        // A new fixture for each answer starts again with an empty call log and no pending
        // operations left from the round before.
        DeleteFixture f;
        QVERIFY(f.load());
        f.pend(20);
        ModalAnswerer answerer;
        // The answer is laid down before the click, since the click returns only after the box has
        // been closed.
        answerer.answer(answer);
        auto dialog = makeDialog(kind);
        dialog->show();
        QTest::mouseClick(frameButton(dialog.get(), "okButton"), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Box box = answerer.seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Apply Operations"));
        QVERIFY(box.texts.contains(QStringLiteral("Please apply the pending operations now!")));
        QVERIFY(box.texts.contains(QStringLiteral("For the best performance, pending operations should be no more "
                                                  "than 20. Apply all pending operations now?")));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("Apply"), QStringLiteral("Cancel")}));
        QVERIFY(f.calls(operation).isEmpty());
        // Both answers end the dialog as rejected, so the result alone cannot tell the opener what
        // the user chose.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        // The choice travels through the CCommFunction singleton: 2 after Apply, 0 after Cancel.
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), answer == QLatin1String("Apply") ? 2 : 0);
    }
}

void TestCPropertyDialogFrame::refusedRequestShowsTheReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The detail keeps its %1 in the table; the test puts the reason for each error code there.
    QTest::addColumn<QString>("detail");

    QTest::newRow("letter") << "letter" << "Change Drive Letter" << "Failed to change the drive letter!"
                            << "Failed to change the drive letter %1. Please click Close to exit.";
    QTest::newRow("label") << "label" << "Change Volume Label" << "Failed to change the volume label!"
                           << "Failed to change the volume label %1. Please click Close to exit.";
    QTest::newRow("hide") << "hide" << "Hide Partition" << "Failed to hide the partition!"
                          << "Failed to hide the partition %1. Please click Close to exit.";
    QTest::newRow("unhide") << "unhide" << "Unhide Partition" << "Failed to unhide the partition!"
                            << "Failed to unhide the partition %1. Please click Close to exit.";
    QTest::newRow("active") << "active" << "Set Partition Active" << "Failed to set the partition active!"
                            << "Failed to set the partition active %1. Please click Close to exit.";
}

void TestCPropertyDialogFrame::refusedRequestShowsTheReason()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    // The codes are negative errno values, 5 for input/output error and 22 for invalid argument.
    // Both run against every row with a fixture of their own.
    for (const auto &code : {qMakePair(-5, QStringLiteral("due to input/output error")),
                             qMakePair(-22, QStringLiteral("due to invalid argument"))}) {
        DeleteFixture f;
        QVERIFY(f.load());
        f.engine.setResult(operationOf(kind).toStdString(), code.first);
        ModalAnswerer answerer;
        bool picture = false;
        // The picture is looked for in the callback, which receives the box's widget; after the
        // click has returned the box is closed.
        answerer.answer(QStringLiteral("Close"), [&](QWidget *box) { picture = boxHasPicture(box); });
        auto dialog = makeDialog(kind);
        dialog->show();
        QTest::mouseClick(frameButton(dialog.get(), "okButton"), Qt::LeftButton);

        QCOMPARE(answerer.seen().size(), 1);
        const ModalAnswerer::Box box = answerer.seen().at(0);
        QCOMPARE(box.title, title);
        QVERIFY(box.texts.contains(message));
        // For "hide" and -5 the full text is "Failed to hide the partition due to input/output
        // error. Please click Close to exit."
        QVERIFY2(box.texts.contains(detail.arg(code.second)), qPrintable(box.texts.join('|')));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("Close")});
        // The box for invalid argument comes without a picture, the one for the input/output error
        // with it.
        QCOMPARE(picture, code.first != -22);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }
}

void TestCPropertyDialogFrame::keysNeverCloseNorQueue_data()
{
    QTest::addColumn<QString>("kind");
    addKinds();
}

void TestCPropertyDialogFrame::keysNeverCloseNorQueue()
{
    QFETCH(QString, kind);
    DeleteFixture f;
    QVERIFY(f.load());
    auto dialog = makeDialog(kind);
    dialog->show();
    // Without an active window QApplication::focusWidget() is null, so the focus check has to wait
    // for activation.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(frameButton(dialog.get(), "okButton")));

    // A plain QDialog rejects itself on Escape; these dialogs must swallow the key.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    // Enter typed into an editor must not press the default button.
    QWidget *editor = nullptr;
    // Takes the last enabled line edit. A dialog without one gets the keys itself.
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (edit->isEnabled())
            editor = edit;
    }
    QWidget *target = editor ? editor : dialog.get();
    target->setFocus();
    // The two watchers stand before the keys are sent, so that a Help page or a message box opened
    // by a key is noticed.
    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    // Key_Return is the main key and Key_Enter the keypad's; QDialog would press its default
    // button on either.
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QCOMPARE(browser.urls, QList<QUrl>());
    // The message is built from value(0), which yields an empty box when none was seen, where
    // at(0) would be out of range.
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    QVERIFY(f.calls(operationOf(kind)).isEmpty());
    QCOMPARE(int(f.engine.pendingCount()), 0);

    QTest::mouseClick(frameButton(dialog.get(), "cancelButton"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(f.calls(operationOf(kind)).isEmpty());
}

void TestCPropertyDialogFrame::frameAndWinPE_data()
{
    QTest::addColumn<QString>("kind");
    addKinds();
}

void TestCPropertyDialogFrame::frameAndWinPE()
{
    QFETCH(QString, kind);
    DeleteFixture f;
    QVERIFY(f.load());
    const int saved = G_WinPEMode;
    for (int winPE : {0, 1, 3}) {
        G_WinPEMode = winPE;
        auto dialog = makeDialog(kind);
        // Restored before the first check, because a failing QVERIFY leaves the method at once and
        // would pass the changed mode on to later tests. The dialog therefore has to read the mode
        // in its constructor.
        G_WinPEMode = saved;
        dialog->show();
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QPushButton *help = frameButton(dialog.get(), "helpButton");
        QPushButton *ok = frameButton(dialog.get(), "okButton");
        QPushButton *cancel = frameButton(dialog.get(), "cancelButton");
        QCOMPARE(help->isVisible(), winPE == 0);
        QCOMPARE(help->text(), QStringLiteral("Help"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(ok->x() < cancel->x());
        // The Help button's position is compared only where it is shown; a layout does not place a
        // hidden button.
        if (winPE == 0)
            QVERIFY(help->x() < ok->x());
        auto *heading = dialog->findChild<QLabel *>(QStringLiteral("headingLabel"));
        QVERIFY(heading->font().bold());
        QCOMPARE(heading->font().pixelSize(), 12);
        QCOMPARE(cutTexts(dialog.get()), QStringList());
    }
}

void TestCPropertyDialogFrame::positionsThatNameNoRecordQueueNothing_data()
{
    QTest::addColumn<QString>("kind");
    addKinds();
    // The convert dialog keeps a layout of its own but takes the frame's record rules.
    QTest::newRow("convert") << QStringLiteral("convert");
}

void TestCPropertyDialogFrame::positionsThatNameNoRecordQueueNothing()
{
    // A missing record must not turn into engine disk 0, partition 0.
    QFETCH(QString, kind);
    DeleteFixture f;
    QVERIFY(f.load());
    // Pairs of list positions, disk first. The fixture must hold no record at these positions, or
    // the test loses its meaning.
    for (const auto &p : {qMakePair(0, 4), qMakePair(1, 1), qMakePair(2, 0), qMakePair(-1, 0)}) {
        auto dialog = makeDialog(kind, p.first, p.second);
        dialog->show();
        QTest::mouseClick(frameButton(dialog.get(), "okButton"), Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }
    // One fixture serves the whole loop, so this single look at the log covers all the pairs.
    QVERIFY(f.calls(operationOf(kind)).isEmpty());
}

// The .moc include after this is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
TESSARY_TEST_CLASS(TestCPropertyDialogFrame)
#include "TestCPropertyDialogFrame.moc"
