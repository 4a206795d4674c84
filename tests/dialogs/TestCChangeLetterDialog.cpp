/*
 * Types labels into the volume label dialog and checks what is kept in the editor, what request is
 * queued and what ends up in the file system. The tests on DeleteFixture compare the engine
 * double's call log, where the label is the last field. The two image tests format a FAT16
 * partition, commit the queued change, unload the image and let blkid read the label independently
 * of the engine. A label takes that whole path only after the engine has accepted it at queue
 * time.
 */
#include "CChangeLetterDialog.h"
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureLog.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestCChangeLetterDialog : public QObject
{
    Q_OBJECT
private slots:
    void texts();
    void labelLengthByFileSystem_data();
    void labelLengthByFileSystem();
    void requestCarriesTheTrimmedLabel_data();
    void requestCarriesTheTrimmedLabel();
    void labelReachesTheFileSystem();
    void labelTheFileSystemCannotHoldIsRefusedWhenQueued();
};

void TestCChangeLetterDialog::texts()
{
    DeleteFixture f;
    QVERIFY(f.load());
    CChangeLetterDialog dialog(0, 0, nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Volume Label"));
    QCOMPARE(dialog.size(), QSize(350, 180));
    // Equal limits mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    const QStringList labels = ModalAnswerer::labelTexts(&dialog);
    QVERIFY(labels.contains(QStringLiteral("Change label of the selected partition.")));
    QVERIFY(labels.contains(QStringLiteral("Current Volume Label:")));
    QVERIFY(labels.contains(QStringLiteral("New Volume Label:")));
    auto *current = dialog.findChild<QLineEdit *>(QStringLiteral("currentLabel"));
    QCOMPARE(current->text(), QStringLiteral("Data"));
    QVERIFY(current->isReadOnly());
    QVERIFY(!current->isEnabled());
    // The editor starts with this fixed text, not with the current label "Data"; tests that type
    // must clear or select it first.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("newLabel"))->text(), QStringLiteral("New Volume"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), QStringLiteral("Change"));
}

void TestCChangeLetterDialog::labelLengthByFileSystem_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<int>("kept");  // characters kept of 300 typed

    // The limit depends on the file system of the selected partition: 300 typed characters are cut
    // to 11 for both FAT types and to 32 for NTFS.
    QTest::newRow("FAT16") << quint32(PSI_FAT16) << 11;
    QTest::newRow("FAT32") << quint32(PSI_FAT32) << 11;
    QTest::newRow("NTFS") << quint32(PSI_NTFS) << 32;
    // No limit of its own, but the request holds 260 units with the terminating zero.
    QTest::newRow("other file system") << quint32(PSI_Linux) << 259;
    QTest::newRow("unformatted") << quint32(PSI_Unformatted) << 259;
}

void TestCChangeLetterDialog::labelLengthByFileSystem()
{
    QFETCH(quint32, type);
    QFETCH(int, kept);

    DeleteFixture f;
    // Changed before load(), so that the records the dialog sees already carry the type of this
    // row.
    f.engine.disks.at(0).records.at(2).PartitionType = type;
    QVERIFY(f.load());
    CChangeLetterDialog dialog(0, 2, nullptr);
    dialog.show();
    auto *editor = dialog.findChild<QLineEdit *>(QStringLiteral("newLabel"));
    // The prefilled "New Volume" has 10 characters and would leave room for just one more under
    // the FAT limit of 11.
    editor->clear();
    // Two different halves show which end is cut. With 259 kept, the editor holds the 150 'a' and
    // the first 109 'b'; the excess is dropped at the end.
    const QString typed = QString(150, QLatin1Char('a')) + QString(150, QLatin1Char('b'));
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed.left(kept));
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);

    // The engine double reads at most 260 units: an unterminated buffer would show 260.
    QCOMPARE(f.calls(QStringLiteral("OpAddSetLabel")),
             QStringList{QStringLiteral("OpAddSetLabel 3 13 ") + typed.left(kept)});
}

void TestCChangeLetterDialog::requestCarriesTheTrimmedLabel_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");

    QTest::newRow("as typed") << 2 << "BACKUP" << "BACKUP";
    // Blanks and tabs go at both ends, but the blank inside "My Files" stays.
    QTest::newRow("blanks around are dropped") << 0 << "  My Files \t" << "My Files";
    // An empty label is a valid request and is not refused; the log line then ends with the blank
    // after the partition number.
    QTest::newRow("empty") << 3 << "" << "";
    QTest::newRow("only blanks") << 0 << "    " << "";
}

void TestCChangeLetterDialog::requestCarriesTheTrimmedLabel()
{
    QFETCH(int, part);
    QFETCH(QString, typed);
    QFETCH(QString, sent);

    DeleteFixture f;
    QVERIFY(f.load());
    // Created before the dialog, so that the line written on accept is caught.
    DialogFixtureLog log;
    CChangeLetterDialog dialog(0, part, nullptr);
    dialog.show();
    dialog.findChild<QLineEdit *>(QStringLiteral("newLabel"))->setText(typed);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);

    // Positions 0 to 3 are the engine's partitions 11 to 14, and disk position 0 is its disk 3.
    const int partNum = QList<int>{11, 12, 13, 14}.at(part);
    QCOMPARE(f.calls(QStringLiteral("OpAddSetLabel")),
             QStringList{QStringLiteral("OpAddSetLabel 3 %1 ").arg(partNum) + sent});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The prefix is matched letter by letter, so its spelling must stay the same as in the
    // dialog's log call.
    const QStringList lines = log.lines(QStringLiteral("CChangeLetterDialog:valoume name "));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.at(0).contains(QLatin1String(" INFO ")));
    // The trimmed label is logged, not the typed one. For an empty label the line must end right
    // after the prefix.
    QVERIFY(lines.at(0).endsWith(QStringLiteral("CChangeLetterDialog:valoume name ") + sent));
}

void TestCChangeLetterDialog::labelReachesTheFileSystem()
{
    ImageFixture disk;
    QVERIFY2(disk.make("start=2048, size=32768, type=6\n"),
             "sfdisk is part of the build's packages");
    // The offset is counted in sectors and matches the partition's start. The size is counted in
    // blocks of 1 KiB: 16384 blocks are the partition's 32768 sectors, or 16 MiB.
    QVERIFY2(ImageFixture::run(QStringLiteral("mkfs.fat"),
                              {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"),
                               QStringLiteral("OLDNAME"), QStringLiteral("--offset=2048"), disk.path(),
                               QStringLiteral("16384")}),
             "mkfs.fat is part of the build's packages");
    QVERIFY(disk.load());
    const int position = disk.position(2048);
    QVERIFY(position >= 0);

    {
        CChangeLetterDialog dialog(0, position, nullptr);
        dialog.show();
        // This label comes from the formatted image, so the load has really read the file system.
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("currentLabel"))->text(), QStringLiteral("OLDNAME"));
        // The blanks around the name check that trimming holds down to the stored label.
        dialog.findChild<QLineEdit *>(QStringLiteral("newLabel"))->setText(QStringLiteral(" ARCHIVE "));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    // Unloaded first, so that blkid looks at the image after the engine has let go of it.
    disk.unload();

    QCOMPARE(disk.blkidValue(2048, QStringLiteral("LABEL")), QStringLiteral("ARCHIVE"));
}

// The engine refuses at queue time what it could not write at Apply. The box names what a FAT
// label cannot hold, and the dialog stays with the typed label for the user to correct.
void TestCChangeLetterDialog::labelTheFileSystemCannotHoldIsRefusedWhenQueued()
{
    ImageFixture disk;
    QVERIFY(disk.make("start=2048, size=32768, type=6\n"));
    QVERIFY(ImageFixture::run(QStringLiteral("mkfs.fat"),
                             {QStringLiteral("-F"), QStringLiteral("16"), QStringLiteral("-n"), QStringLiteral("OLDNAME"),
                              QStringLiteral("--offset=2048"), disk.path(), QStringLiteral("16384")}));
    QVERIFY(disk.load());
    const int position = disk.position(2048);
    QVERIFY(position >= 0);

    {
        CChangeLetterDialog dialog(0, position, nullptr);
        dialog.show();
        QLineEdit *edit = dialog.findChild<QLineEdit *>(QStringLiteral("newLabel"));
        edit->setFocus();
        // Selects the prefilled text, so that the typed characters replace it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("A*B?C/D"));
        // The editor takes the forbidden characters without filtering; the refusal comes later,
        // from the engine.
        QCOMPARE(edit->text(), QStringLiteral("A*B?C/D"));
        ModalAnswerer answerer;
        // Must be set up before the click: the box is modal, so the click does not return until
        // something has closed it.
        answerer.answer(QStringLiteral("Close"));
        QPushButton *change = dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
        QTest::mouseClick(change, Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Change Volume Label"));
        QCOMPARE(answerer.seen().at(0).texts,
                 (QStringList{QStringLiteral("Failed to change the volume label!"),
                              QStringLiteral("Failed to change the volume label because a FAT label cannot hold \" * + , "
                                             ". / : ; < = > ? [ \\ ] | or any character outside plain ASCII. Please "
                                             "click Close, correct the label and click Change again.")}));
        QVERIFY(dialog.isVisible());
        QCOMPARE(edit->text(), QStringLiteral("A*B?C/D"));
        // A refused label leaves nothing in the queue, so a later Apply has nothing to stumble
        // over.
        QCOMPARE(disk.binding.OpGetPendingCount(), 0);

        // Corrected where it was typed, the label goes through.
        QApplication::setActiveWindow(&dialog);
        // Nothing here calls setFocus() again, so this checks that the editor has the focus back
        // after the box closes. The window is activated first because a widget reports focus only
        // in the active window.
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("A-B_C D"));
        QTest::mouseClick(change, Qt::LeftButton);
        // Still one box, the earlier one: the corrected label is accepted without a message.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QCOMPARE(disk.blkidValue(2048, QStringLiteral("LABEL")), QStringLiteral("A-B_C D"));
}

TESSARY_TEST_CLASS(TestCChangeLetterDialog)
#include "TestCChangeLetterDialog.moc"
