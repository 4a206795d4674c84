/*
 * Checks the dialog that hides or unhides a partition: the texts its flag selects, the drive
 * letter it hands over, and the effect on a real MBR image. Two tests run on the scripted engine
 * of DeleteFixture, one of them reading the recorded OpAddHide call; the third presses OK on an
 * image, commits, and reads the partition types back. The flag decides everything: 0 unhides,
 * while a non-zero value hides.
 */
#include "CHidePartitionDialog.h"
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QPushButton>
#include <QtTest>

class TestCHidePartitionDialog : public QObject
{
    Q_OBJECT
private slots:
    void textsFollowTheFlag_data();
    void textsFollowTheFlag();
    void letterForUnhiding_data();
    void letterForUnhiding();
    void hideAndUnhideOnTheImage();
};

void TestCHidePartitionDialog::textsFollowTheFlag_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("ok");

    QTest::newRow("hide") << 1 << "Hide Partition" << "Hide the selected partition."
                          << "Hiding the selected partition will make it invisible, and the drive letter may change."
                          << "Hide";
    QTest::newRow("any non-zero flag hides") << 2 << "Hide Partition" << "Hide the selected partition."
                                             << "Hiding the selected partition will make it invisible, and the drive "
                                                "letter may change."
                                             << "Hide";
    QTest::newRow("unhide") << 0 << "Unhide Partition" << "Show the selected partition."
                            << "To show the partition will see in the windows." << "Unhide";
}

void TestCHidePartitionDialog::textsFollowTheFlag()
{
    QFETCH(int, flag);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QString, body);
    QFETCH(QString, ok);

    DeleteFixture f;
    QVERIFY(f.load());
    CHidePartitionDialog dialog(0, 0, quint8(flag), nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("headingLabel"))->text(), heading);
    QVERIFY(ModalAnswerer::labelTexts(&dialog).contains(body));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), ok);
    QCOMPARE(dialog.size(), QSize(350, 180));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
}

// The column "free" lists the letters the engine reports as free, and "letter" is the code that
// must reach OpAddHide, with 0 for no letter. A and B are skipped, so "ABEF" gives E, code 69.
void TestCHidePartitionDialog::letterForUnhiding_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("free");
    QTest::addColumn<int>("queryResult");
    QTest::addColumn<int>("letter");
    QTest::addColumn<bool>("asked");

    QTest::newRow("unhide: lowest free letter from C") << 0 << "ABEF" << 0 << int('E') << true;
    QTest::newRow("unhide: C is taken first") << 0 << "CZ" << 0 << int('C') << true;
    QTest::newRow("unhide: only Z") << 0 << "Z" << 0 << int('Z') << true;
    QTest::newRow("unhide: only A and B free") << 0 << "AB" << 0 << 0 << true;
    QTest::newRow("unhide: no letter free") << 0 << "" << 0 << 0 << true;
    // The mask does offer E and F here, but a failed query makes the dialog ignore it and pass 0;
    // the operation is still requested.
    QTest::newRow("unhide: letter query fails") << 0 << "EF" << -5 << 0 << true;
    QTest::newRow("hide never asks") << 1 << "CDEF" << 0 << 0 << false;
}

void TestCHidePartitionDialog::letterForUnhiding()
{
    QFETCH(int, flag);
    QFETCH(QString, free);
    QFETCH(int, queryResult);
    QFETCH(int, letter);
    QFETCH(bool, asked);

    DeleteFixture f;
    f.engine.freeLetterMask = letterMask(free);
    f.engine.setResult("OpGetAvailableDriveLetters", queryResult);
    QVERIFY(f.load());
    // Loading may have asked for letters already, so the test compares against this count and not
    // against zero.
    const int before = f.engine.callCount("OpGetAvailableDriveLetters");
    CHidePartitionDialog dialog(1, 0, quint8(flag), nullptr);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);

    // Engine disk 9, partition 21: the record at position [1][0].
    QCOMPARE(f.calls(QStringLiteral("OpAddHide")),
             QStringList{QStringLiteral("OpAddHide 9 21 %1 %2").arg(letter).arg(flag)});
    QCOMPARE(f.engine.callCount("OpGetAvailableDriveLetters") > before, asked);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Hides and then shows the second of two FAT partitions. The first one is there to prove that its
// type stays as it was.
void TestCHidePartitionDialog::hideAndUnhideOnTheImage()
{
    ImageFixture disk;
    QVERIFY2(disk.make("start=2048, size=4096, type=6\nstart=8192, size=4096, type=b\n"),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());

    {
        CHidePartitionDialog dialog(0, disk.position(8192), 1, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    // Hiding a FAT partition adds 0x10 to its MBR type, so 0x0B becomes 0x1B.
    QCOMPARE(int(disk.mbrEntry(1).type), 0x1B);
    QCOMPARE(int(disk.mbrEntry(0).type), 0x06);

    {
        // The position is looked up again by start sector, since the commit may have rebuilt the
        // record list.
        CHidePartitionDialog dialog(0, disk.position(8192), 0, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    const PartitionInfo shown = disk.binding.getDiskPartList().value(0).value(disk.position(8192));
    // A shown partition must have a letter and one more character, two in all. The bounded length
    // keeps the check inside the array even if no terminator is present.
    QVERIFY2(qstrnlen(shown.DriveLetter, sizeof shown.DriveLetter) == 2, shown.DriveLetter);
    QVERIFY(shown.DriveLetter[0] >= 'C' && shown.DriveLetter[0] <= 'Z');
    // The image is unloaded before sfdisk reads it, and both partitions must be back to their
    // starting types.
    disk.unload();
    QCOMPARE(disk.sfdiskPartitions(), (QStringList{QStringLiteral("start=2048 size=4096 type=6"),
                                                   QStringLiteral("start=8192 size=4096 type=b")}));
}

TESSARY_TEST_CLASS(TestCHidePartitionDialog)
#include "TestCHidePartitionDialog.moc"
