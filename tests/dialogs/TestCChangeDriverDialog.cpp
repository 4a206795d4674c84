/*
 * Drives the drive letter dialog through its widgets and checks the texts it shows, the letters it
 * offers and the request the engine receives. The first two tests script the engine behind
 * DeleteFixture and read its call log; the last works on an sfdisk image and follows the letter
 * through commit and a second load. The dialog is given positions and no binding, so the fixture
 * has to be loaded before the dialog is built.
 */
#include "CChangeDriverDialog.h"
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestCChangeDriverDialog : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void letterListAndRequest_data();
    void letterListAndRequest();
    void letterReachesTheDisk();
};

void TestCChangeDriverDialog::texts_data()
{
    // Disk and part are positions in the loaded lists, not the engine's own disk and partition
    // numbers.
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("current");
    QTest::newRow("partition with a letter") << 0 << 0 << "E:";
    // A partition without a letter shows an empty text here, while the list of new letters uses
    // the entry "None" for that case.
    QTest::newRow("partition without a letter") << 0 << 2 << "";
    QTest::newRow("second disk") << 1 << 0 << "H:";
}

void TestCChangeDriverDialog::texts()
{
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, current);

    DeleteFixture f;
    QVERIFY(f.load());
    CChangeDriverDialog dialog(disk, part, nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Drive Letter"));
    const QStringList labels = ModalAnswerer::labelTexts(&dialog);
    QVERIFY2(labels.contains(QStringLiteral("Change drive letter of the selected partition.")), qPrintable(labels.join('|')));
    QVERIFY(labels.contains(QStringLiteral("Current Drive Letter:")));
    QVERIFY(labels.contains(QStringLiteral("New Drive Letter:")));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("currentLetter"))->text(), current);
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), QStringLiteral("Change"));
    // With no free typing, the user can pick nothing but an entry of the list.
    QVERIFY(!dialog.findChild<QComboBox *>()->isEditable());
}

void TestCChangeDriverDialog::letterListAndRequest_data()
{
    QTest::addColumn<QString>("free");
    QTest::addColumn<int>("queryResult");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("choose");  // empty: keep the preselection
    // The character code of the letter, or 0 for no letter: choosing "F:" sends int('F') = 70, so
    // the log reads "OpAddChangeLetter 3 14 70".
    QTest::addColumn<int>("sent");

    QTest::newRow("no free letter") << "" << 0 << QStringList{"None"} << "None" << "" << 0;
    // "None" comes first in the list, yet the lowest free letter is preselected, so a plain click
    // on Change assigns C.
    QTest::newRow("C, E and F free") << "CEF" << 0 << QStringList{"None", "C:", "E:", "F:"} << "C:" << "" << int('C');
    QTest::newRow("another letter chosen") << "CEF" << 0 << QStringList{"None", "C:", "E:", "F:"} << "C:" << "F:"
                                           << int('F');
    QTest::newRow("None chosen removes the letter") << "CEF" << 0 << QStringList{"None", "C:", "E:", "F:"} << "C:"
                                                    << "None" << 0;
    QTest::newRow("A and Z offered too") << "AZ" << 0 << QStringList{"None", "A:", "Z:"} << "A:" << "Z:" << int('Z');
    // The mask still offers C, E and F, but the failed query must win: the list shrinks to "None"
    // and the request carries 0.
    QTest::newRow("letter query fails") << "CEF" << -5 << QStringList{"None"} << "None" << "" << 0;
}

void TestCChangeDriverDialog::letterListAndRequest()
{
    QFETCH(QString, free);
    QFETCH(int, queryResult);
    QFETCH(QStringList, list);
    QFETCH(QString, preselected);
    QFETCH(QString, choose);
    QFETCH(int, sent);

    DeleteFixture f;
    // Scripted before the dialog exists, because its list is compared right after show().
    f.engine.freeLetterMask = letterMask(free);
    f.engine.setResult("OpGetAvailableDriveLetters", queryResult);
    QVERIFY(f.load());
    CChangeDriverDialog dialog(0, 3, nullptr);
    dialog.show();
    auto *combo = dialog.findChild<QComboBox *>();
    QCOMPARE(comboItems(combo), list);
    QCOMPARE(combo->currentText(), preselected);
    if (!choose.isEmpty())
        combo->setCurrentIndex(combo->findText(choose));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);

    // Engine disk 3, partition 14: the record at position [0][3].
    QCOMPARE(f.calls(QStringLiteral("OpAddChangeLetter")),
             QStringList{QStringLiteral("OpAddChangeLetter 3 14 %1").arg(sent)});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestCChangeDriverDialog::letterReachesTheDisk()
{
    ImageFixture disk;
    QVERIFY2(disk.make("start=2048, size=4096, type=6\nstart=8192, size=4096, type=6\n"),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    // Looked up by start sector, since the place of a partition in the list is not assumed; -1
    // means that no record starts there.
    const int position = disk.position(8192);
    QVERIFY(position >= 0);
    // The expected letter is worked out from the engine's own mask, where bit i stands for 'A' +
    // i. With mask 0x14 bits 2 and 4 are set, the loop stops at i = 2, and 'C' is expected.
    quint32 mask = 0;
    QCOMPARE(disk.binding.OpGetAvailableDriveLetters(&mask), 0);
    char lowest = 0;
    for (int i = 0; i < 26 && !lowest; ++i) {
        if (mask & (1u << i))
            lowest = char('A' + i);
    }
    // Zero is left over when no bit was set; the rest of the test needs a free letter.
    QVERIFY(lowest != 0);

    {
        CChangeDriverDialog dialog(0, position, nullptr);
        dialog.show();
        QCOMPARE(dialog.findChild<QComboBox *>()->currentText(), QStringLiteral("%1:").arg(QLatin1Char(lowest)));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // Clicking Change only queues the request; the commit carries it out.
    QCOMPARE(disk.commit(), 0);
    // The position is looked up again because the lists may have changed with the commit. For -1,
    // value() returns a default record, so a lost partition fails the comparison below.
    const PartitionInfo after = disk.binding.getDiskPartList().value(0).value(disk.position(8192));
    QCOMPARE(QString::fromLatin1(after.DriveLetter), QStringLiteral("%1:").arg(QLatin1Char(lowest)));
    disk.unload();

    // A fresh engine reads the letter back from what the commit stored beside the image.
    QVERIFY(disk.load());
    const PartitionInfo reread = disk.binding.getDiskPartList().value(0).value(disk.position(8192));
    QCOMPARE(QString::fromLatin1(reread.DriveLetter), QStringLiteral("%1:").arg(QLatin1Char(lowest)));
}

// The .moc include below is needed because the class with Q_OBJECT is declared in a .cpp file.
TESSARY_TEST_CLASS(TestCChangeDriverDialog)
#include "TestCChangeDriverDialog.moc"
