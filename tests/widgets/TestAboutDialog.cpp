/*
 * Checks the about dialog from outside, through its window properties and its labels' texts, then
 * by sending it single key events. Each test builds its own dialog, so no state passes between
 * them. The key test needs the dialog shown and exposed first, because it judges by whether the
 * dialog is still visible afterwards.
 */
#include "CAboutDialog.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT
private slots:
    void look();
    void keysDoNotClose_data();
    void keysDoNotClose();
};

void TestAboutDialog::look()
{
    QWidget owner;
    CAboutDialog dialog(&owner);
    QCOMPARE(dialog.parentWidget(), &owner);
    QCOMPARE(dialog.windowTitle(), QString("Corvane Tessary Free"));
    QCOMPARE(dialog.size(), QSize(420, 220));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog.windowIcon().isNull());

    QStringList texts;
    QList<QLabel *> links;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        texts << label->text();
        if (label->text().contains("href"))
            links << label;
    }
    QVERIFY(texts.contains("Support:"));
    QVERIFY(texts.contains("HomePage:"));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString &t) { return t.startsWith("Version: "); }));
    QCOMPARE(links.size(), 2);
    for (QLabel *link : links)
        QVERIFY(link->openExternalLinks());
    // Each link shows the address it opens.
    QCOMPARE(links.at(0)->text(), QString("<a href=\"%1\">%1</a>").arg("https://support.corvane.example/"));
    QCOMPARE(links.at(1)->text(), QString("<a href=\"%1\">%1</a>").arg("https://www.corvane.example/"));
}

void TestAboutDialog::keysDoNotClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Escape is passed on") << int(Qt::Key_Escape) << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
}

void TestAboutDialog::keysDoNotClose()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    CAboutDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The event is built by hand and sent directly so that its accepted flag can be read
    // afterwards; an ignored Escape stays free for a parent to handle.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    QCOMPARE(press.isAccepted(), accepted);
    QVERIFY(dialog.isVisible());
    // 0 is also QDialog::Rejected, so this alone would not reveal a rejected dialog; the
    // visibility check above does.
    QCOMPARE(dialog.result(), 0);
}

TESSARY_TEST_CLASS(TestAboutDialog)
#include "TestAboutDialog.moc"
