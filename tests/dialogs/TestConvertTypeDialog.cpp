/*
 * Checks the file-system conversion dialog at two depths. Most tests script a disk in a fake
 * engine, load it through DialogFixture, open the dialog on a position in the loaded list and
 * compare what it shows with the calls and parameters the engine recorded. Two tests use a disk
 * image instead, so the result can be read back with blkid and sfdisk or compared byte for byte.
 * Script or image must be loaded before the dialog is built, because the dialog is given
 * positions, not partition numbers.
 */
#include "CCommFunction.h"
#include "CConvertTypeDialog.h"
#include "DialogFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureUrlCatcher.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <cstring>

class TestConvertTypeDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void showsCurrentFileSystemAndNtfsAlone_data();
    void showsCurrentFileSystemAndNtfsAlone();
    void requestCarriesClassAndLabelAsTheyStand_data();
    void requestCarriesClassAndLabelAsTheyStand();
    void queuesThePartitionChosenAtOpening();
    void pendingLimit_data();
    void pendingLimit();
    void failedQueueShowsTheReason();
    void escapeAndEnterDoNotEndTheDialog();
    void helpButtonInWinPE_data();
    void helpButtonInWinPE();
    void conversionLandsOnTheImage();
    void fatTooFullForNtfsIsRefusedWithTheReason();
};

namespace {

// Differs from the disk's position: the dialog is opened with position 0, while the request must
// carry the engine's own number, 2, so mixing them up shows in the recorded call.
const quint32 kDisk = 2;

// A label field with content past its terminating zero: "Logs" ends at index 4, and two more
// characters stand far behind it. A copy made as a string would lose them.
PartitionInfo logicalWithTrailingBytes()
{
    PartitionInfo r = FakeEngine::record(kDisk, 6, 6291456, 1048576, PSI_FAT16, 'G', u"Logs", 0, PC_Logical);
    // Whatever follows the label's zero in the field travels with it.
    r.VolumeLabel[100] = u'Q';
    r.VolumeLabel[129] = u'Z';
    return r;
}

// Tests address these records by position, 0 to 6, while the partition numbers run 1, 2, 3, 5, 6,
// 7, 8. Position 4 is therefore partition 6, and inserting a record here shifts the positions used
// in the data tables.
void scriptDisk(DialogFixture &f)
{
    FakeEngine::Disk &d = f.engine.addDisk(kDisk, 8ull << 30);
    d.records = {FakeEngine::record(kDisk, 1, 2048, 2097152, PSI_FAT32, 'E', u"Photos"),
                 FakeEngine::record(kDisk, 2, 2099200, 1048576, PSI_HiddenFAT32),
                 FakeEngine::record(kDisk, 3, 3147776, 1048576, PSI_NTFS, 'F'),
                 FakeEngine::record(kDisk, 5, 4196352, 2095104, 0x05, 0, u"", 0, PC_Extended),
                 logicalWithTrailingBytes(),
                 FakeEngine::record(kDisk, 7, 7340032, 1048576, PSI_Unformatted),
                 FakeEngine::record(kDisk, 8, 8388608, 1048576, PSI_Linux)};
}

} // namespace

void TestConvertTypeDialog::init()
{
    // Both values outlive a test: one is a global, the other sits in a shared object. A row that
    // expects 0 could otherwise read the 2 that an earlier Apply left.
    G_WinPEMode = 0;
    CCommFunction::instance()->setMsgBoxResult(0);
}

void TestConvertTypeDialog::showsCurrentFileSystemAndNtfsAlone_data()
{
    QTest::addColumn<int>("partIndex");
    QTest::addColumn<QString>("current");

    QTest::newRow("FAT32") << 0 << "FAT32";
    QTest::newRow("hidden FAT32") << 1 << "FAT32(Hidden)";
    QTest::newRow("NTFS") << 2 << "NTFS";
    QTest::newRow("logical FAT16") << 4 << "FAT16";
    QTest::newRow("unformatted") << 5 << "Unformatted";
    QTest::newRow("Linux") << 6 << "Unknown";
}

void TestConvertTypeDialog::showsCurrentFileSystemAndNtfsAlone()
{
    QFETCH(int, partIndex);
    QFETCH(QString, current);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CConvertTypeDialog dialog(0, partIndex);
    QCOMPARE(dialog.windowTitle(), QString("Convert File System"));
    QCOMPARE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint, Qt::WindowFlags());
    // Compares the complete list, so an extra, missing or moved label fails. The current file
    // system stands at index 2, where the image tests look it up.
    QCOMPARE(ModalAnswerer::labelTexts(&dialog),
             (QStringList{"Convert file system of the selected partition.", "Current File System:", current,
                          "New File System:"}));
    QCOMPARE(ModalAnswerer::buttonTexts(&dialog), (QStringList{"Help", "Convert", "Cancel"}));
    auto *targets = dialog.findChild<QComboBox *>();
    QCOMPARE(targets->count(), 1);
    QCOMPARE(targets->currentText(), QString("NTFS"));
    QVERIFY(!targets->isEditable());
    QCOMPARE(dialog.size(), QSize(350, 180));
    // Its layout must not widen it once shown.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.width(), 350);
    QVERIFY(f.calls("OpAddConvert").isEmpty());
}

void TestConvertTypeDialog::requestCarriesClassAndLabelAsTheyStand_data()
{
    QTest::addColumn<int>("partIndex");
    QTest::addColumn<uint>("cls");

    QTest::newRow("primary FAT32") << 0 << uint(PC_Primary);
    QTest::newRow("logical, bytes after the label's zero") << 4 << uint(PC_Logical);
    // Whether a partition converts is the engine's decision: the dialog asks anyway.
    QTest::newRow("already NTFS") << 2 << uint(PC_Primary);
}

void TestConvertTypeDialog::requestCarriesClassAndLabelAsTheyStand()
{
    QFETCH(int, partIndex);
    QFETCH(uint, cls);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    const PartitionInfo record = f.binding->getDiskPartList().at(0).at(partIndex);
    CConvertTypeDialog dialog(0, partIndex);
    ModalAnswerer::pressButton(&dialog, "Convert");

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The numbers are the disk's and the partition's, not their positions: the logical partition
    // at position 4 gives "OpAddConvert 2 6 4".
    QCOMPARE(f.calls("OpAddConvert"), QStringList{QString("OpAddConvert 2 %1 4").arg(record.part_num)});
    QCOMPARE(f.engine.converts.size(), size_t(1));
    const ConvertPartitionParam &p = f.engine.converts.at(0);
    QCOMPARE(p.PartitionFilesystemType, quint32(FST_NTFS));
    QCOMPARE(p.PartitionClass, quint32(cls));
    // Compares the raw bytes of the field, because a string comparison would stop at the label's
    // zero and miss what follows it.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.PartitionVolume), sizeof p.PartitionVolume),
             QByteArray(reinterpret_cast<const char *>(record.VolumeLabel), sizeof p.PartitionVolume));
    // The byte comparison would also hold if loading had already dropped the trailing characters
    // from both sides; this makes sure the marker was there.
    if (partIndex == 4)
        QCOMPARE(p.PartitionVolume[129], u'Z');
}

// The dialog must hold on to the partition it was opened for. After the first record is erased,
// position 0 belongs to partition 2, so a lookup by position at the press would send "OpAddConvert
// 2 2 4".
void TestConvertTypeDialog::queuesThePartitionChosenAtOpening()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CConvertTypeDialog dialog(0, 0);
    // The engine renumbers the disk and the cache is reloaded while the dialog is open.
    f.engine.disks[0].records.erase(f.engine.disks[0].records.begin());
    f.binding->getDisk_PartInfo();
    ModalAnswerer::pressButton(&dialog, "Convert");
    QCOMPARE(f.calls("OpAddConvert"), QStringList{"OpAddConvert 2 1 4"});
}

// The rows sit on both sides of the limit: with 19 pending the new operation goes in without a
// question, with 20 the box appears. An empty answer means that no box is expected.
void TestConvertTypeDialog::pendingLimit_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("msgBoxResult");

    QTest::newRow("19 pending: queued") << 19 << QString() << 0;
    QTest::newRow("20 pending, Apply") << 20 << "Apply" << 2;
    QTest::newRow("20 pending, Cancel") << 20 << "Cancel" << 0;
}

void TestConvertTypeDialog::pendingLimit()
{
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(int, msgBoxResult);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    f.pend(pending);
    CConvertTypeDialog dialog(0, 0);
    ModalAnswerer answerer;
    // The answer has to be arranged first, since slotSure() does not return until the modal box is
    // closed.
    if (!answer.isEmpty())
        answerer.answer(answer);
    dialog.slotSure();

    const bool queued = answer.isEmpty();
    // Rejected is 0, which is also the result of a dialog that has not ended, so the number of
    // OpAddConvert calls is checked as well.
    QCOMPARE(dialog.result(), int(queued ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(f.calls("OpAddConvert").size(), queued ? 1 : 0);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    QCOMPARE(answerer.seen().size(), queued ? 0 : 1);
    if (!queued) {
        QCOMPARE(answerer.seen().at(0).title, QString("Apply Operations"));
        QCOMPARE(answerer.seen().at(0).texts,
                 (QStringList{"Please apply the pending operations now!",
                              "For the best performance, pending operations should be no more than 20. Apply all pending operations now?"}));
    }
}

// The engine is told to refuse OpAddConvert; slotSure() must then put the reason for that code
// into the box and not end as accepted.
void TestConvertTypeDialog::failedQueueShowsTheReason()
{
    DialogFixture f;
    scriptDisk(f);
    f.engine.setResult("OpAddConvert", VE_INVALID_FILESYSTEM);
    QVERIFY(f.load());
    CConvertTypeDialog dialog(0, 2);
    ModalAnswerer answerer;
    answerer.answer("Close");
    dialog.slotSure();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, QString("CErrorDialog"));
    QCOMPARE(answerer.seen().at(0).title, QString("Convert File System"));
    QCOMPARE(answerer.seen().at(0).texts,
             (QStringList{"Failed to convert the file system!",
                          "Failed to convert the file system due to invalid file system. Please click Close to exit."}));
    QCOMPARE(answerer.seen().at(0).buttons, QStringList{"Close"});
}

void TestConvertTypeDialog::escapeAndEnterDoNotEndTheDialog()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CConvertTypeDialog dialog(0, 0);
    dialog.show();
    // Keyboard focus belongs to the active window, so activation has to be complete before
    // focusWidget() means anything.
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The OK button starts with the focus.
    QTRY_VERIFY(QApplication::focusWidget());
    QCOMPARE(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), QString("Convert"));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    auto *targets = dialog.findChild<QComboBox *>();
    // In a plain QDialog, Return pressed in a list like this goes on to the default button. Here
    // neither Return nor the keypad's Enter, which has a key code of its own, may start the
    // conversion.
    targets->setFocus();
    QTRY_VERIFY(targets->hasFocus());
    QTest::keyClick(targets, Qt::Key_Return);
    QTest::keyClick(targets, Qt::Key_Enter);
    QVERIFY(dialog.isVisible());
    QVERIFY(f.calls("OpAddConvert").isEmpty());

    ModalAnswerer::pressButton(&dialog, "Cancel");
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(f.calls("OpAddConvert").isEmpty());
}

void TestConvertTypeDialog::helpButtonInWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::newRow("normal start") << 0;
    QTest::newRow("WinPE") << 1;
    QTest::newRow("any non-zero value") << -1;
}

void TestConvertTypeDialog::helpButtonInWinPE()
{
    QFETCH(int, winPE);
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    // Has to be set before the dialog is built, as the buttons are read straight afterwards. The
    // row with -1 rules out a comparison with exactly 1.
    G_WinPEMode = winPE;
    CConvertTypeDialog dialog(0, 0);
    QCOMPARE(ModalAnswerer::buttonTexts(&dialog).contains("Help"), winPE == 0);
    if (winPE == 0) {
        G_HelpUrl = "https://help.example/tessary";
        DialogFixtureUrlCatcher browser;
        QVERIFY(ModalAnswerer::pressButton(&dialog, "Help"));
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(G_HelpUrl)});
        QCOMPARE(dialog.result(), 0);
    }
}

// A FAT32 partition made by the engine, converted through the dialog and committed.
void TestConvertTypeDialog::conversionLandsOnTheImage()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    const QString image = disk.path();
    QVERIFY2(disk.make("", 256ll << 20),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;

    // Finds the first free or first used record longer than 16065 sectors, one cylinder of 255 *
    // 63, which skips small gaps. It reads the list anew at each call, so it can be used again
    // after a reload.
    auto find = [&binding](bool free) {
        const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
        for (int i = 0; i < records.size(); ++i) {
            if ((records.at(i).PartitionType == PSI_Unallocated) == free && records.at(i).PartitionLength > 16065)
                return i;
        }
        return -1;
    };
    const int region = find(true);
    QVERIFY(region >= 0);
    const PartitionInfo free = binding.getDiskPartList().at(0).at(region);
    CreatePartitionParam create;
    std::memset(&create, 0, sizeof create);
    // 128 MiB from sector 2048; the same two numbers must still be in the partition table after
    // the conversion.
    create.StartOffSet = 2048;
    create.PartitionLenght = 262144;
    create.PartitionClass = PC_Primary;
    create.PartitionFilesystemType = FST_FAT32;
    const char16_t label[] = u"CONV";
    std::memcpy(create.PartitionVolume, label, sizeof label);
    QCOMPARE(binding.OpAddCreate(int(free.disk_num), int(free.part_num), &create), 0);
    // The create is committed and the list reloaded before the dialog opens: it converts an
    // existing partition, and positions may have changed with the new record.
    QCOMPARE(binding.OpCommit(), 0);
    binding.getDisk_PartInfo();

    const int partition = find(false);
    QVERIFY(partition >= 0);
    QCOMPARE(binding.getDiskPartList().at(0).at(partition).PartitionType, quint32(PSI_FAT32));
    {
        CConvertTypeDialog dialog(0, partition);
        QCOMPARE(ModalAnswerer::labelTexts(&dialog).value(2), QString("FAT32"));
        dialog.slotSure();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QString probe;
    // blkid takes the offset in bytes: sector 2048 * 512 = 1048576.
    QVERIFY(ImageFixture::run("blkid", {"-p", "-o", "export", "-O", QString::number(2048 * 512), image}, QByteArray(),
                             &probe));
    QVERIFY2(probe.contains("TYPE=ntfs"), qPrintable(probe));
    QVERIFY2(probe.contains("LABEL=CONV"), qPrintable(probe));
    QString dump;
    QVERIFY(ImageFixture::run("sfdisk", {"--dump", image}, QByteArray(), &dump));
    QVERIFY2(dump.contains(QRegularExpression("start=\\s*2048, size=\\s*262144, type=7")), qPrintable(dump));
}

// The engine library judges the volume when the conversion is queued: files that leave no room
// for NTFS's own structures are refused there, with the reason in the box, and nothing is
// queued or written.
void TestConvertTypeDialog::fatTooFullForNtfsIsRefusedWithTheReason()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    // 20480 sectors are 10 MiB; the 9 MiB file leaves less than 1 MiB of the volume free.
    QVERIFY2(disk.make("start=2048, size=20480, type=6\n"), "sfdisk is part of the build's packages");
    QVERIFY(disk.makeFat16(2048, 20480, "FULL"));
    QVERIFY(!disk.putRandomFile(2048, "big.bin", 9 << 20).isEmpty());
    // Taken before loading, so that the final comparison covers loading, the refused request and
    // unloading together.
    const QByteArray before = disk.read(0, 32 << 20);
    QVERIFY(disk.load());
    {
        CConvertTypeDialog dialog(0, disk.position(2048));
        QCOMPARE(ModalAnswerer::labelTexts(&dialog).value(2), QString("FAT16"));
        ModalAnswerer answerer;
        answerer.answer("Close");
        QVERIFY(ModalAnswerer::pressButton(&dialog, "Convert"));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).texts,
                 (QStringList{"Failed to convert the file system!",
                              "Failed to convert the file system due to no space left on device. Please click Close to exit."}));
    }
    QCOMPARE(disk.binding.OpGetPendingCount(), 0);
    disk.unload();
    QCOMPARE(disk.read(0, 32 << 20), before);
}

TESSARY_TEST_CLASS(TestConvertTypeDialog)
#include "TestConvertTypeDialog.moc"
