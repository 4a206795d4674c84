/*
 * Drives the format dialog and checks what it shows and what it queues. Most tests script a fake
 * engine through DialogFixture, load it, open the dialog on a record index, change its boxes and
 * then compare the engine's recorded calls and format requests. Error results, pending operations
 * and the WinPE flag are put in place before the step that reads them, and helpers that answer
 * message boxes or catch opened addresses must exist before the action that triggers them. One
 * test uses a real disk image instead, commits the queued format and reads the outcome with
 * command line tools.
 */
#include "CCommFunction.h"
#include "CDiskBar.h"
#include "CDiskWidget.h"
#include "CFormatPartitionDlg.h"
#include "DialogFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureLog.h"
#include "DialogFixtureUrlCatcher.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowChild.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

class TestFormatPartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each data row.
    void init();
    void opensWithTheFileSystemShown_data();
    void opensWithTheFileSystemShown();
    void requestCarriesTheChoices_data();
    void requestCarriesTheChoices();
    void labelLimitFollowsFileSystemAndEditsResetCluster();
    void failedClusterQueryOffersDefaultAlone();
    void pendingLimit_data();
    void pendingLimit();
    void failedQueueShowsTheReason();
    void helpButtonInWinPE_data();
    void helpButtonInWinPE();
    void returnInTheLabelOpensNothing();
    void formatLandsOnTheImage();
    void warningPictureIsWhole();
};

namespace {

// The block of the disk bar that the dialog marks: the partition to format, as it will look.
CDiskWidget *previewBlock(QWidget *dialog)
{
    // Returns the first marked block, or null when none is marked, so callers that cannot be sure
    // check the result before using it.
    for (CDiskWidget *w : windowChild<CDiskBar>(dialog)->m_widgets) {
        if (w->m_selected)
            return w;
    }
    return nullptr;
}

// Engine number 0; a free region of under one cylinder first, which the bar leaves out.
void scriptDisk(DialogFixture &f)
{
    // The regions follow one another without gaps: 63 + 1985 = 2048, 2048 + 2097152 = 2099200,
    // 2099200 + 4194304 = 6293504 and so on. Starts and lengths are in sectors. Changing one
    // length means moving the starts after it, and the lengths are also written out in the
    // expected cluster queries.
    FakeEngine::Disk &d = f.engine.addDisk(0, 8ull << 30);
    d.records = {FakeEngine::record(0, 9, 63, 1985, PSI_Unallocated),
                 FakeEngine::record(0, 1, 2048, 2097152, PSI_NTFS, 'C', u"System"),
                 FakeEngine::record(0, 2, 2099200, 4194304, PSI_FAT32, 'D', u"Old"),
                 FakeEngine::record(0, 3, 6293504, 1048576, PSI_Linux),
                 FakeEngine::record(0, 4, 7342080, 1048576, PSI_HiddenFAT32),
                 FakeEngine::record(0, 5, 8390656, 1048576, PSI_Unformatted)};
    f.engine.filesystemMask = FST_FAT16 | FST_FAT32 | FST_NTFS;
    // Cluster sizes are counted in sectors. With 512 bytes each, 1 is the "512Bytes" entry, 8 is
    // "4K" and 128 is "64K".
    f.engine.clusterMinimum = 1;
    f.engine.clusterDefault = 8;
    f.engine.clusterMaximum = 128;
    // Resizable blocks would be told so; the dialog must still forbid it.
    f.engine.actionMask = AF_Resize;
    f.engine.limitMaximum = 1u << 30;
}

} // namespace

void TestFormatPartitionDlg::init()
{
    // Both values are global and outlive a test: the WinPE row leaves the mode at 1, and the
    // pending limit test leaves a message box result of 2.
    G_WinPEMode = 0;
    CCommFunction::instance()->setMsgBoxResult(0);
}

void TestFormatPartitionDlg::opensWithTheFileSystemShown_data()
{
    // An index into the engine's records, counting the free region at index 0 that the bar does
    // not draw.
    QTest::addColumn<int>("partIndex");
    QTest::addColumn<uint>("mask");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<uint>("systemId");
    QTest::addColumn<QString>("clusterQuery");
    QTest::addColumn<int>("labelLimit");

    const QStringList all{"FAT16", "FAT32", "NTFS"};
    QTest::newRow("NTFS stays NTFS") << 1 << 7u << all << "NTFS" << uint(PSI_NTFS)
                                     << "OpGetAvailableClusterSectorsNTFS 2097152" << 32;
    // Index 2 is the bar's second block. Used as a position in the bar it would reach the third
    // block, the Linux partition, and the query would carry 1048576 instead of 4194304.
    QTest::newRow("FAT32 behind a dropped free block") << 2 << 7u << all << "FAT32" << uint(PSI_FAT32)
                                                       << "OpGetAvailableClusterSectorsFAT32 4194304" << 11;
    // Linux is not among the file systems offered, so the choice falls to the first entry in the
    // box.
    QTest::newRow("Linux gets the first offered") << 3 << 7u << all << "FAT16" << uint(PSI_FAT16)
                                                  << "OpGetAvailableClusterSectorsFAT16 1048576" << 11;
    QTest::newRow("hidden FAT32 gets the first offered")
        << 4 << 6u << QStringList{"FAT32", "NTFS"} << "FAT32" << uint(PSI_FAT32)
        << "OpGetAvailableClusterSectorsFAT32 1048576" << 11;
    // A single offered file system must be chosen even though the partition has none yet.
    QTest::newRow("unformatted with NTFS alone") << 5 << 4u << QStringList{"NTFS"} << "NTFS" << uint(PSI_NTFS)
                                                 << "OpGetAvailableClusterSectorsNTFS 1048576" << 32;
}

void TestFormatPartitionDlg::opensWithTheFileSystemShown()
{
    QFETCH(int, partIndex);
    QFETCH(uint, mask);
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    QFETCH(uint, systemId);
    QFETCH(QString, clusterQuery);
    QFETCH(int, labelLimit);

    DialogFixture f;
    scriptDisk(f);
    // Replaces the mask set by scriptDisk() and must come before the dialog is built, since the
    // dialog asks for the file systems while opening.
    f.engine.filesystemMask = mask;
    QVERIFY(f.load());
    const PartitionInfo record = f.binding->getDiskPartList().at(0).at(partIndex);

    CFormatPartitionDlg dialog(f.binding.get(), 0, partIndex);
    QCOMPARE(dialog.windowTitle(), QString("Format Partition"));
    // The question mark button in the title bar must be switched off.
    QCOMPARE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint, Qt::WindowFlags());
    auto *fs = dialog.findChild<QComboBox *>("comboBoxFileType");
    QCOMPARE(comboItems(fs), offered);
    QCOMPARE(fs->currentText(), chosen);
    // Comparing with a list of one also proves that the query is made once, with this partition's
    // length.
    QCOMPARE(f.calls("OpGetFormatFilesystemType"), QStringList{QString("OpGetFormatFilesystemType %1").arg(record.PartitionLength)});
    // The part before the first space is the name of the engine call, used to pick the calls. The
    // full text, with the length, is then compared.
    QCOMPARE(f.calls(clusterQuery.section(' ', 0, 0)), QStringList{clusterQuery});
    QCOMPARE(comboItems(dialog.findChild<QComboBox *>("comboBoxCluster")).first(), QString("Default"));
    auto *label = dialog.findChild<QLineEdit *>("lineEditVolume");
    QCOMPARE(label->text(), QString("New Volume"));
    // The limit follows the chosen file system: 32 characters for NTFS, 11 for FAT16 and FAT32.
    QCOMPARE(label->maxLength(), labelLimit);

    // The preview block is the selected partition, showing the file system to be made.
    CDiskWidget *block = previewBlock(&dialog);
    // Checked first because the lines below dereference the block.
    QVERIFY(block);
    QCOMPARE(block->recordIndex(), partIndex);
    QCOMPARE(block->getPartitionInfo()->part_num, record.part_num);
    // The type is that of the file system to be made. For the Linux record the block must already
    // say FAT16.
    QCOMPARE(block->getPartitionInfo()->PartitionType, quint32(systemId));
    QVERIFY2(block->sizeText().endsWith("(" + chosen + ")"), qPrintable(block->sizeText()));
    QVERIFY(block->nameText().startsWith("New Volume"));
    QVERIFY(block->m_selected);
    // The scripted engine allows resizing, so this holds just because the dialog turns it off.
    QVERIFY(!block->m_resizable);
    QVERIFY(!windowChild<CDiskBar>(&dialog)->isEnabled());
    // Nothing is queued before Format.
    QCOMPARE(f.engine.pendingCount(), size_t(0));
}

void TestFormatPartitionDlg::requestCarriesTheChoices_data()
{
    QTest::addColumn<QString>("fileSystem");  // empty keeps the preselection
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<uint>("fsCode");
    QTest::addColumn<uint>("sectorsPerCluster");

    // "Default" is sent as 8, the default size the engine reported, and not as 0.
    QTest::newRow("as opened: Default sends the engine's default") << QString() << QString() << uint(FST_FAT32) << 8u;
    QTest::newRow("NTFS with 512 bytes") << "NTFS" << "512Bytes" << uint(FST_NTFS) << 1u;
    QTest::newRow("FAT16 with 4K") << "FAT16" << "4K" << uint(FST_FAT16) << 8u;
    QTest::newRow("FAT32 with 64K") << "FAT32" << "64K" << uint(FST_FAT32) << 128u;
}

void TestFormatPartitionDlg::requestCarriesTheChoices()
{
    QFETCH(QString, fileSystem);
    QFETCH(QString, cluster);
    QFETCH(uint, fsCode);
    QFETCH(uint, sectorsPerCluster);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    // Record 2 has the engine's partition number 2 but is the bar's second block.
    CFormatPartitionDlg dialog(f.binding.get(), 0, 2);
    // The file system is set before the cluster size, because changing it puts the cluster box
    // back to "Default".
    if (!fileSystem.isEmpty())
        dialog.findChild<QComboBox *>("comboBoxFileType")->setCurrentText(fileSystem);
    if (!cluster.isEmpty())
        dialog.findChild<QComboBox *>("comboBoxCluster")->setCurrentText(cluster);

    // Started after the choices are made, so messages from opening the dialog and changing the
    // boxes are not collected.
    DialogFixtureLog log;
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.engine.formats.size(), size_t(1));
    // The numbers are the disk, the partition and the file system code. The partition is the
    // engine's number, not a position in the bar.
    QCOMPARE(f.calls("OpAddFormat"), QStringList{QString("OpAddFormat 0 2 %1").arg(fsCode)});
    const FormatPartitionParam &p = f.engine.formats.at(0);
    QCOMPARE(p.PartitionFilesystemType, quint32(fsCode));
    QCOMPARE(p.PartitionSectorsPerCluster, quint32(sectorsPerCluster));
    QCOMPARE(requestLabel(p.PartitionVolume), QString("New Volume"));
    const QString fsName = fileSystem.isEmpty() ? QString("FAT32") : fileSystem;
    const QString clusterName = cluster.isEmpty() ? QString("Default") : cluster;
    // The log carries the texts shown in the boxes, so it says "Default" where the request holds
    // 8.
    QCOMPARE(log.messages("DEBUG").filter("CFormatPartitionDlg accept()"),
             (QStringList{"CFormatPartitionDlg accept() [disk_num]0", "CFormatPartitionDlg accept() [part_num]2",
                          "CFormatPartitionDlg accept() [PartitionFilesystemType]" + fsName,
                          "CFormatPartitionDlg accept() [PartitionSectorsPerCluster]" + clusterName,
                          "CFormatPartitionDlg accept() [PartitionVolume]New Volume"}));
}

void TestFormatPartitionDlg::labelLimitFollowsFileSystemAndEditsResetCluster()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CFormatPartitionDlg dialog(f.binding.get(), 0, 1);
    auto *fs = dialog.findChild<QComboBox *>("comboBoxFileType");
    auto *cluster = dialog.findChild<QComboBox *>("comboBoxCluster");
    auto *label = dialog.findChild<QLineEdit *>("lineEditVolume");

    // The text has 35 characters, and the line edit cuts it to its maximum length by dropping the
    // last three, "s..".
    label->setText("A label of thirty-five characters..");
    QCOMPARE(label->text(), QString("A label of thirty-five character"));  // NTFS: 32
    fs->setCurrentText("FAT16");
    // Lowering the limit to 11 also cuts the text already there. The last character kept is the
    // space after "of".
    QCOMPARE(label->text(), QString("A label of "));
    QCOMPARE(previewBlock(&dialog)->getPartitionInfo()->PartitionType, quint32(PSI_FAT16));
    QVERIFY(previewBlock(&dialog)->sizeText().endsWith("(FAT16)"));

    cluster->setCurrentText("16K");
    // What Format would queue now; the dialog stays usable after it.
    auto queuedSectorsPerCluster = [&] {
        // Each call adds another request to the engine's list, so the newest one is read from the
        // back.
        dialog.accept();
        return f.engine.formats.back().PartitionSectorsPerCluster;
    };
    // 16K is 16384 bytes, and divided by 512 that makes 32 sectors.
    QCOMPARE(queuedSectorsPerCluster(), quint32(32));
    // Editing the label puts the cluster box back to "Default", so the next request carries 8
    // again instead of 32.
    label->setText("Music");
    QCOMPARE(cluster->currentText(), QString("Default"));
    QCOMPARE(queuedSectorsPerCluster(), quint32(8));
    // A size other than the default is picked first, so that the reset caused by the new file
    // system can be seen.
    cluster->setCurrentText("2K");
    fs->setCurrentText("NTFS");
    QCOMPARE(cluster->currentText(), QString("Default"));
    QCOMPARE(label->maxLength(), 32);

    dialog.accept();
    QCOMPARE(requestLabel(f.engine.formats.back().PartitionVolume), QString("Music"));
    QCOMPARE(f.engine.formats.back().PartitionFilesystemType, quint32(FST_NTFS));
    // The block joins the typed label and the partition's drive letter.
    QCOMPARE(previewBlock(&dialog)->nameText(), QString("Music(C:)"));
}

void TestFormatPartitionDlg::failedClusterQueryOffersDefaultAlone()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CFormatPartitionDlg dialog(f.binding.get(), 0, 1);
    // Set after the dialog has opened on an NTFS partition, so its first query succeeds and there
    // are NTFS sizes that could wrongly be kept.
    f.engine.setResult("OpGetAvailableClusterSectorsFAT32", VE_EIO);
    DialogFixtureLog log;
    dialog.findChild<QComboBox *>("comboBoxFileType")->setCurrentText("FAT32");

    QVERIFY(log.messages("WARN").contains("CFormatPartitionDlg::updataAttribute() Failed to OpGetAvailableClusterSectors!"));
    QCOMPARE(comboItems(dialog.findChild<QComboBox *>("comboBoxCluster")), QStringList{"Default"});
    dialog.accept();
    // The engine picks its own cluster size rather than one meant for NTFS.
    QCOMPARE(f.engine.formats.at(0).PartitionSectorsPerCluster, quint32(0));
    QCOMPARE(f.engine.formats.at(0).PartitionFilesystemType, quint32(FST_FAT32));
}

void TestFormatPartitionDlg::pendingLimit_data()
{
    QTest::addColumn<int>("pending");
    // The two rows sit on either side of the limit: 19 operations leave room for one more, while
    // 20 do not.
    QTest::addColumn<bool>("queued");
    QTest::newRow("19 pending: queued") << 19 << true;
    QTest::newRow("20 pending: asked, nothing queued") << 20 << false;
}

void TestFormatPartitionDlg::pendingLimit()
{
    QFETCH(int, pending);
    QFETCH(bool, queued);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    f.pend(pending);
    CFormatPartitionDlg dialog(f.binding.get(), 0, 1);
    ModalAnswerer answerer;
    // The answer has to be arranged before the click, because a modal box blocks the call until
    // something closes it.
    if (!queued)
        answerer.answer("Apply");
    dialog.findChild<QPushButton *>("pushButtonOk")->click();

    // Rejected is 0, which is also a dialog's result before it is closed. This line shows that the
    // format was not accepted, not that the dialog went away.
    QCOMPARE(dialog.result(), int(queued ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(f.calls("OpAddFormat").size(), queued ? 1 : 0);
    QCOMPARE(answerer.seen().size(), queued ? 0 : 1);
    if (!queued) {
        QCOMPARE(answerer.seen().at(0).title, QString("Apply Operations"));
        QVERIFY(answerer.seen().at(0).texts.contains("Please apply the pending operations now!"));
        // init() set this to 0, so the 2 must come from answering "Apply" in this run.
        QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), 2);
    }
}

void TestFormatPartitionDlg::failedQueueShowsTheReason()
{
    DialogFixture f;
    scriptDisk(f);
    // The failure is attached to the queueing call, so loading and opening still work and the
    // error first appears in accept().
    f.engine.setResult("OpAddFormat", VE_READ_DISK);
    QVERIFY(f.load());
    CFormatPartitionDlg dialog(f.binding.get(), 0, 1);
    ModalAnswerer answerer;
    answerer.answer("Close");
    DialogFixtureLog log;
    // Returns after the error box has been answered with "Close".
    dialog.accept();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, QString("CErrorDialog"));
    QCOMPARE(answerer.seen().at(0).title, QString("Format Partition"));
    // The second text names the reason that belongs to the error code the engine returned.
    QCOMPARE(answerer.seen().at(0).texts,
             (QStringList{"Failed to Format partition!",
                          "Failed to Format partition due to read disk failure. Please click Close to exit."}));
    QVERIFY(log.messages("WARN").contains("CFormatPartitionDlg::accept() Failed to OpAddFormat!"));
}

void TestFormatPartitionDlg::helpButtonInWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::newRow("normal start") << 0;
    QTest::newRow("WinPE") << 1;
}

void TestFormatPartitionDlg::helpButtonInWinPE()
{
    QFETCH(int, winPE);
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    // Set before the dialog is built, so its constructor already sees the mode.
    G_WinPEMode = winPE;
    CFormatPartitionDlg dialog(f.binding.get(), 0, 1);
    QPushButton *help = dialog.findChild<QPushButton *>("pushButtonHelp");
    // isHidden() is used because the dialog is not shown: isVisible() would be false for both
    // rows.
    QCOMPARE(help->isHidden(), winPE != 0);
    if (winPE == 0) {
        G_HelpUrl = "https://help.example/tessary";
        // Receives the address in place of a real browser and has to exist before the click.
        DialogFixtureUrlCatcher browser;
        help->click();
        QCOMPARE(browser.urls, QList<QUrl>{QUrl(G_HelpUrl)});
        // Help must leave the dialog undecided, with nothing queued.
        QCOMPARE(dialog.result(), 0);
        QVERIFY(f.calls("OpAddFormat").isEmpty());
    }
}

// Format has no default button: Return typed into the label neither formats nor opens the
// help page, the first of the dialog's buttons.
void TestFormatPartitionDlg::returnInTheLabelOpensNothing()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CFormatPartitionDlg dialog(f.binding.get(), 0, 2);
    auto *label = dialog.findChild<QLineEdit *>("lineEditVolume");
    QVERIFY(focusInWindow(&dialog, label));
    // Ctrl+A selects the preset "New Volume", so the typed text replaces it instead of being
    // added.
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(label, "DATA");

    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    // The key goes to whichever widget has the focus, as it would for a user.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(browser.urls, QList<QUrl>());
    // value(0) yields an empty entry for an empty list, where at(0) would be out of range while
    // building the message.
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    QVERIFY(dialog.isVisible());
    QVERIFY(f.calls("OpAddFormat").isEmpty());
    QCOMPARE(label->text(), QString("DATA"));
}

// Queue through the dialog, commit through the binding, read the image with Debian's tools.
void TestFormatPartitionDlg::formatLandsOnTheImage()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    const QString image = disk.path();
    QVERIFY2(disk.make("start=2048, size=131072, type=6\n", 128ll << 20),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    // The record is looked up by its start sector, because free regions are records too and shift
    // the index. It stays -1 when nothing matches, which is checked before the dialog is opened.
    int index = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == 2048 && records.at(i).PartitionType != PSI_Unallocated)
            index = i;
    }
    QVERIFY(index >= 0);
    {
        CFormatPartitionDlg dialog(&binding, 0, index);
        dialog.findChild<QComboBox *>("comboBoxFileType")->setCurrentText("NTFS");
        // A combo box that cannot be edited keeps its old choice when the text is not in its list,
        // so the selection is confirmed here.
        QCOMPARE(dialog.findChild<QComboBox *>("comboBoxFileType")->currentText(), QString("NTFS"));
        dialog.findChild<QLineEdit *>("lineEditVolume")->setText("Backup");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The dialog, destroyed by now, has merely queued the operation. Nothing is expected on the
    // image until the commit.
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    // The image is let go before other programs read it.
    disk.unload();

    QString dump;
    QVERIFY(ImageFixture::run("sfdisk", {"--dump", image}, QByteArray(), &dump));
    // The partition was created as type 6, so 7 shows that the commit also updated the partition
    // table. The pattern allows for the spaces that sfdisk puts in front of numbers.
    QVERIFY2(dump.contains(QRegularExpression("start=\\s*2048, size=\\s*131072, type=7")), qPrintable(dump));
    QString probe;
    // blkid takes the offset in bytes: 2048 * 512 = 1048576, the start of the partition. With -p
    // it probes the image itself and does not use its cache.
    QVERIFY(ImageFixture::run("blkid", {"-p", "-o", "export", "-O", QString::number(2048 * 512), image}, QByteArray(),
                             &probe));
    QVERIFY2(probe.contains("TYPE=ntfs"), qPrintable(probe));
    QVERIFY2(probe.contains("LABEL=Backup"), qPrintable(probe));
}

// The warning picture shows whole in its label, and its label clears the warning's text.
void TestFormatPartitionDlg::warningPictureIsWhole()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CFormatPartitionDlg dialog(f.binding.get(), 0, 2);
    dialog.show();
    // Sizes and positions come from the layout, which is settled once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *picture = dialog.findChild<QLabel *>("label_4");
    const QPixmap pixmap = picture->pixmap(Qt::ReturnByValue);
    QCOMPARE(pixmap.size(), QSize(48, 48));
    QVERIFY2(picture->contentsRect().width() >= 48 && picture->contentsRect().height() >= 48,
             qPrintable(QStringLiteral("%1 x %2").arg(picture->contentsRect().width()).arg(picture->contentsRect().height())));
    auto *warning = dialog.findChild<QLabel *>("label_5");
    QCOMPARE(warning->text(), QString("Formatting a partition will destroy all files saved on it!"));
    // Overlapping labels would hide part of the text or of the picture.
    QVERIFY(!picture->geometry().intersects(warning->geometry()));
    // Drawn, its middle is the picture's middle, not the page behind it.
    const QImage shown = picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both images use the same pixel format, so equal colours give equal values.
    const QImage own = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    // The point lies 10 pixels below the centre in both images: 48 / 2 = 24 across and 24 + 10 =
    // 34 down in the picture. The two match when the label draws the picture centred and unscaled.
    QCOMPARE(shown.pixel(shown.width() / 2, shown.height() / 2 + 10), own.pixel(24, 34));
}

TESSARY_TEST_CLASS(TestFormatPartitionDlg)
#include "TestFormatPartitionDlg.moc"
