/*
 * Opens the program's three kinds of message box, acts on them as a user would and checks the
 * value of exec, the answer left in CCommFunction, the starting focus and the layout. exec blocks
 * until the box closes, so the action is queued on a timer first and runs inside the box's own
 * event loop. The last test starts this program again as a child with an environment variable that
 * makes boxes answer themselves. CCommFunction is shared by the whole process, so the test that
 * checks the stored answer sets it before and clears it after.
 */
#include "CCommFunction.h"
#include "CConfirmApplyDialog.h"
#include "CConfirmDialog.h"
#include "CErrorDialog.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kIcon = QStringLiteral(":/images/icon_Smallbox.png");
const QString kLong = QStringLiteral("A detail sentence long enough to need several lines at this width, which the box "
                                     "must wrap rather than grow for; it goes on and on and on and on and on.");

// A kind other than error or confirm gives the apply box. The action text is used by the confirm
// box alone; the other two have fixed buttons.
std::unique_ptr<QDialog> makeBox(const QString &kind, const QString &action, const QString &icon = kIcon,
                                 const QString &second = QStringLiteral("second"))
{
    if (kind == QLatin1String("error"))
        return std::make_unique<CErrorDialog>(icon, QStringLiteral("Title"), QStringLiteral("first"), second,
                                              QStringLiteral("Close"));
    if (kind == QLatin1String("confirm"))
        return std::make_unique<CConfirmDialog>(icon, QStringLiteral("Title"), QStringLiteral("first"), second, action,
                                                QStringLiteral("Cancel"));
    return std::make_unique<CConfirmApplyDialog>(icon, QStringLiteral("Title"), QStringLiteral("first"), second,
                                                 QStringLiteral("Apply"), QStringLiteral("Discard"),
                                                 QStringLiteral("Cancel"));
}

// Runs exec() with one user action performed once the box is up.
int runWith(QDialog &box, const QString &how)
{
    // With a delay of 0 the timer fires once exec has started handling events. The box is the
    // context object, so the action is dropped if the box is gone by then.
    QTimer::singleShot(0, &box, [&box, how] {
        // The angle brackets mark ways of closing that are not button texts, so they cannot be
        // mistaken for one.
        if (how == QLatin1String("<escape>")) {
            QTest::keyClick(&box, Qt::Key_Escape);
        } else if (how == QLatin1String("<title bar close>")) {
            box.close();
        } else {
            for (QPushButton *button : box.findChildren<QPushButton *>()) {
                // The text has to match a button exactly. If none matches, nothing closes the box
                // and exec goes on waiting.
                if (button->text() == how)
                    button->click();
            }
        }
    });
    return box.exec();
}

// Returns null if no label has this text, so callers check before using it. The label still
// belongs to the box.
QLabel *labelWithText(QDialog &box, const QString &text)
{
    for (QLabel *label : box.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

} // namespace

// Every question of the program is answered through these boxes: what exec returns and what
// the action leaves in the common state decide whether a queue is applied, discarded or kept.
class TestMessageDialogs : public QObject
{
    Q_OBJECT
private slots:
    void results_data();
    void results();
    void destructiveActionsStartOnCancel_data();
    void destructiveActionsStartOnCancel();
    void fixedWidthsAndTextWidths_data();
    void fixedWidthsAndTextWidths();
    void boxLogAnswersWithoutShowing_data();
    void boxLogAnswersWithoutShowing();
};

// exec gives 1 for the action and 0 for a refusal. The stored column starts from 7, which none of
// the answers uses, so 7 at the end proves that nothing was written and 0 that the old answer was
// cleared.
void TestMessageDialogs::results_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");  // the confirm box's action text
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("stored");  // message-box result afterwards; 7 = left as it was
    QTest::newRow("error: button") << "error" << "" << "Close" << 1 << 7;
    QTest::newRow("error: escape") << "error" << "" << "<escape>" << 0 << 7;
    QTest::newRow("error: title bar") << "error" << "" << "<title bar close>" << 0 << 7;
    // exec gives 1 for all of these actions; the stored value, 1 to 4, is what tells them apart
    // later.
    QTest::newRow("confirm Check") << "confirm" << "Check" << "Check" << 1 << 1;
    QTest::newRow("confirm Apply") << "confirm" << "Apply" << "Apply" << 1 << 2;
    QTest::newRow("confirm Restart") << "confirm" << "Restart" << "Restart" << 1 << 3;
    QTest::newRow("confirm Stop") << "confirm" << "Stop" << "Stop" << 1 << 4;
    // Exit and Delete have no stored answer, so they leave an older one in place, and so does
    // cancelling Exit further down.
    QTest::newRow("confirm Exit stores nothing") << "confirm" << "Exit" << "Exit" << 1 << 7;
    QTest::newRow("confirm Delete stores nothing") << "confirm" << "Delete" << "Delete" << 1 << 7;
    // A question with a stored answer, not given that answer, leaves none: an older one would be
    // read as this question's.
    QTest::newRow("confirm Apply, cancelled") << "confirm" << "Apply" << "Cancel" << 0 << 0;
    QTest::newRow("confirm Apply, escape") << "confirm" << "Apply" << "<escape>" << 0 << 0;
    QTest::newRow("confirm Apply, title bar") << "confirm" << "Apply" << "<title bar close>" << 0 << 0;
    QTest::newRow("confirm Restart, cancelled") << "confirm" << "Restart" << "Cancel" << 0 << 0;
    QTest::newRow("confirm Exit, cancelled") << "confirm" << "Exit" << "Cancel" << 0 << 7;
    QTest::newRow("apply box: accept") << "apply" << "" << "Apply" << 1 << 7;
    QTest::newRow("apply box: reject") << "apply" << "" << "Discard" << 0 << 7;
    // This box has three outcomes, so staying needs a value of its own. Closing or escaping must
    // not give 0, because that is the answer for Discard and would throw the queue away.
    QTest::newRow("apply box: close button stays") << "apply" << "" << "Cancel" << 10 << 7;
    QTest::newRow("apply box: title bar stays") << "apply" << "" << "<title bar close>" << 10 << 7;
    QTest::newRow("apply box: escape stays, keeping the queue") << "apply" << "" << "<escape>" << 10 << 7;
}

void TestMessageDialogs::results()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, how);
    QFETCH(int, result);
    QFETCH(int, stored);
    // Set before the box is built, so that a change made by the constructor is noticed as well as
    // one made on closing.
    CCommFunction::instance()->setMsgBoxResult(7);
    std::unique_ptr<QDialog> box = makeBox(kind, action);
    QCOMPARE(runWith(*box, how), result);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), stored);
    // Puts the shared answer back to 0 so that the 7 does not reach later tests.
    CCommFunction::instance()->setMsgBoxResult(0);
}

// Delete and Format start on Cancel, so pressing Enter by habit destroys nothing. The other two
// start on the action.
void TestMessageDialogs::destructiveActionsStartOnCancel_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("cancelFirst");
    QTest::newRow("Delete") << "Delete" << true;
    QTest::newRow("Format") << "Format" << true;
    QTest::newRow("Apply") << "Apply" << false;
    QTest::newRow("Exit") << "Exit" << false;
}

void TestMessageDialogs::destructiveActionsStartOnCancel()
{
    QFETCH(QString, action);
    QFETCH(bool, cancelFirst);
    CConfirmDialog box(kIcon, QStringLiteral("Delete Partition"), QStringLiteral("Delete?"), QString(), action,
                       QStringLiteral("Cancel"));
    QString focused;
    QTimer::singleShot(0, &box, [&] {
        // Focus is given only to an active window, so asking earlier could find no widget at all.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QWidget *focus = QApplication::focusWidget();
        if (auto *button = qobject_cast<QPushButton *>(focus))
            focused = button->text();
        // The key goes to the focused widget, as a real key press would, and to the box itself if
        // nothing has focus.
        QTest::keyClick(focus ? focus : &box, Qt::Key_Return);
    });
    const int result = box.exec();
    QCOMPARE(focused, cancelFirst ? QStringLiteral("Cancel") : action);
    QCOMPARE(result, cancelFirst ? 0 : 1);  // so Enter does what the focus shows
}

// The window widths are exact. The width of the first text is exact only without a picture; with
// one it is an upper limit.
void TestMessageDialogs::fixedWidthsAndTextWidths_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withIcon");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("firstMin");
    QTest::addColumn<int>("secondMin");
    QTest::newRow("error with picture") << "error" << true << 340 << 270 << 260;
    QTest::newRow("error without picture") << "error" << false << 340 << 310 << 300;
    QTest::newRow("confirm with picture") << "confirm" << true << 320 << 260 << 260;
    QTest::newRow("confirm without picture") << "confirm" << false << 320 << 300 << 300;
    QTest::newRow("apply box with picture") << "apply" << true << 320 << 260 << 260;
    QTest::newRow("apply box without picture") << "apply" << false << 320 << 300 << 300;
}

void TestMessageDialogs::fixedWidthsAndTextWidths()
{
    QFETCH(QString, kind);
    QFETCH(bool, withIcon);
    QFETCH(int, width);
    QFETCH(int, firstMin);
    QFETCH(int, secondMin);
    // The box without a picture gets a null path. The long text goes into the second label, where
    // wrapping has to be proved.
    std::unique_ptr<QDialog> box = makeBox(kind, QStringLiteral("Apply"), withIcon ? kIcon : QString(), kLong);
    // Geometry is settled when the box is shown; before that the label positions below would mean
    // nothing.
    box->show();
    QCOMPARE(box->width(), width);  // long texts wrap; the box does not grow
    // Equal minimum and maximum widths keep the user and the layout from changing the width.
    QCOMPARE(box->minimumWidth(), width);
    QCOMPARE(box->maximumWidth(), width);
    QLabel *first = labelWithText(*box, QStringLiteral("first"));
    QLabel *second = labelWithText(*box, kLong);
    QVERIFY(first && second);
    // The widths asked for the texts, where the window has room for them: beside a picture the
    // first text gets what is left, so it wraps inside the window instead of running past it.
    if (withIcon)
        QVERIFY(first->minimumWidth() <= firstMin);
    else
        QCOMPARE(first->minimumWidth(), firstMin);
    // Unlike the first text, the second keeps its full width beside a picture too, since it sits
    // below.
    QCOMPARE(second->minimumWidth(), secondMin);
    for (QLabel *text : {first, second}) {
        // right() is the last column inside the label, so it has to be smaller than the width, not
        // equal to it.
        QVERIFY2(text->geometry().right() < box->width(), qPrintable(text->text()));
        // The height needed at the actual width must fit into the label, otherwise the last lines
        // would be cut off.
        QVERIFY2(text->heightForWidth(text->width()) <= text->height(), qPrintable(text->text()));
    }
    QVERIFY(second->wordWrap());
    QCOMPARE(first->font().pixelSize(), 13);
    // With a picture the second text sits indented under the first; without, both start left.
    const int indent = second->geometry().left() - first->geometry().left();
    // With a picture the second text must start more than 30 pixels inside the left margin; the
    // measured indent serves only as the failure message.
    if (withIcon)
        QVERIFY2(second->geometry().left() > box->layout()->contentsMargins().left() + 30, qPrintable(QString::number(indent)));
    else
        QCOMPARE(indent, 0);
    QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
    QVERIFY(!(box->windowFlags() & Qt::WindowContextHelpButtonHint));
    box->hide();
}

// The expected text is the whole exchange: box class, title, texts, buttons, the answer chosen and
// then the child's own result line.
void TestMessageDialogs::boxLogAnswersWithoutShowing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("error box takes its button")
        << "error" << "" << "[box] CErrorDialog\n[box] title: Title\n[box] text: first\n[box] text: second\n"
                            "[box] buttons: Close\n[box] answer: Close\nresult 1 stored 0\n";
    // The automatic answer has the same effects as a click: Apply gives 1 and stores 2, as in the
    // table of results above.
    QTest::newRow("question takes its action")
        << "confirm" << "Apply" << "[box] CConfirmDialog\n[box] title: Title\n[box] text: first\n[box] text: second\n"
                                  "[box] buttons: Apply | Cancel\n[box] answer: Apply\nresult 1 stored 2\n";
    // Automatic answers follow the same caution as the starting focus, so Delete is answered with
    // Cancel and the result is 0.
    QTest::newRow("destructive question takes cancel")
        << "confirm" << "Delete" << "[box] CConfirmDialog\n[box] title: Title\n[box] text: first\n[box] text: second\n"
                                   "[box] buttons: Delete | Cancel\n[box] answer: Cancel\nresult 0 stored 0\n";
    QTest::newRow("apply box takes accept")
        << "apply" << "" << "[box] CConfirmApplyDialog\n[box] title: Title\n[box] text: first\n[box] text: second\n"
                            "[box] buttons: Apply | Discard | Cancel\n[box] answer: Apply\nresult 1 stored 0\n";
}

void TestMessageDialogs::boxLogAnswersWithoutShowing()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child only, so boxes in this process still open and wait as usual.
    env.insert(QStringLiteral("TESSARY_BOX_LOG"), QStringLiteral("1"));
    env.insert(QStringLiteral("TESSARY_BOX_KIND"), kind);
    env.insert(QStringLiteral("TESSARY_BOX_ACTION"), action);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QStringLiteral("showOneBox")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QString err = QString::fromLocal8Bit(child.readAllStandardError());
    // Keep only the seam's lines and the child's report.
    QStringList lines;
    // Qt and the platform may write warnings to the same stream, so lines without one of these two
    // beginnings are dropped.
    for (const QString &line : err.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("[box]")) || line.startsWith(QLatin1String("result ")))
            lines << line;
    }
    // join puts no line break after the last line, and the expected text ends with one.
    QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), expected);
}

namespace {
// One box with the environment seam on: its result on standard error. Without the seam
// nothing here may wait for a user, so it refuses to run.
int showOneBox()
{
    // The codes 3 and 4 differ from each other and from 0, so a failing parent shows which
    // condition was not met.
    if (qgetenv("TESSARY_BOX_LOG") != "1")
        return 3;
    std::unique_ptr<QDialog> box = makeBox(QString::fromLocal8Bit(qgetenv("TESSARY_BOX_KIND")),
                                           QString::fromLocal8Bit(qgetenv("TESSARY_BOX_ACTION")));
    const int result = box->exec();
    // A box answered automatically must never have been left on the screen.
    if (box->isVisible())
        return 4;
    // Written after exec has returned, so it follows the lines the box logged and becomes the last
    // one compared.
    fprintf(stderr, "result %d stored %d\n", result, CCommFunction::instance()->getMsgBoxResult());
    return 0;
}
} // namespace
// The parent reaches this function by name on the command line, so the name here and the string
// passed to start have to stay the same.
TESSARY_TEST_CHILD(showOneBox, showOneBox)

TESSARY_TEST_CLASS(TestMessageDialogs)
#include "TestMessageDialogs.moc"
