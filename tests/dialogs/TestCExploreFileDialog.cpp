/*
 * Drives the explore dialog in two ways: over scripted engine records for its texts, keys and
 * refusal messages, and over a real FAT image for its file tree and details pane. Each dialog test
 * loads its fixture before it builds the dialog, which takes a disk index and a record position in
 * the loaded list. The helpers in the unnamed namespace dig the labels, the tree and its model out
 * of the page, so that the tests can compare whole lists of texts. G_WinPEMode is global and
 * outlives a dialog, so cleanup() puts it back.
 */
#include "CExploreFileDialog.h"
#include "CheckFixture.h"
#include "CViewDialog.h"
#include "ImageFixture.h"
#include "DriveRoot.h"
#include "Globals.h"
#include "TestRegistry.h"
#include "VolumeTreeModel.h"
#include "WindowChild.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

// The explore dialog: its texts and keys against the engine double, its tree and details
// against a FAT partition that mkfs.fat and mcopy made.
class TestCExploreFileDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void fileSizeText_data();
    void fileSizeText();
    void opensOnThePartitionsSpace();
    void keysAndClose_data();
    void keysAndClose();
    void drivesThatCannotBeShownSayWhy_data();
    void drivesThatCannotBeShownSayWhy();
    void listsTheDrivesFilesAndShowsAClickedOne();
    void entryWithoutStampsShowsNoTime();
};

namespace {

void scriptDisk(CheckEngineFixture &f, char letter)
{
    f.engine.addDisk(0, 200ull << 30).records = {
        FakeEngine::record(0, 0, 63, 204800000, PSI_NTFS, letter, std::u16string(), 102400000),
    };
}

// The details pane: path, second, third, modified, accessed, size, then the message of a
// drive that cannot be shown.
QList<QLabel *> detailLabels(CViewDialog *page)
{
    // The tests read positions 0 to 5 by number and take the message with last(), so a label added
    // here has to go between sizeLabel and driveMessage, or the expected indexes shift.
    QList<QLabel *> labels;
    for (const char *name : {"pathLabel", "secondLabel", "thirdLabel", "modifiedLabel", "accessedLabel", "sizeLabel",
                             "driveMessage"})
        labels << windowChild<QLabel>(page, QLatin1String(name));
    return labels;
}

// A child of a window that is not shown yet counts as invisible, so this is called after show().
// The "<hidden>" marker keeps a hidden label apart from a visible one whose text is empty.
QStringList shownTexts(CViewDialog *page)
{
    QStringList texts;
    for (QLabel *label : detailLabels(page))
        texts << (label->isVisible() ? label->text() : QStringLiteral("<hidden>"));
    return texts;
}

// The file tree and the model it shows.
QTreeView *fileTree(CViewDialog *page)
{
    return windowChild<QTreeView>(page);
}

// The cast gives null if the tree holds another kind of model, and the callers use the result
// unchecked.
VolumeTreeModel *fileModel(CViewDialog *page)
{
    return qobject_cast<VolumeTreeModel *>(fileTree(page)->model());
}

// Reads the rows present at this moment, so a caller waiting for a listing has to call it again,
// as QTRY_COMPARE does. Sorting makes the expected lists independent of the model's order; it goes
// by character code, which puts ".secret" before "Games" and "Games" before "notes.txt".
QStringList rootNames(VolumeTreeModel *model, const QModelIndex &root)
{
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

// QtTest runs this after a failed test too, so a check that returns early cannot leave WinPE mode
// on for the next one.
void TestCExploreFileDialog::cleanup()
{
    G_WinPEMode = 0;
}

void TestCExploreFileDialog::fileSizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("below a KB, no blank") << qint64(1023) << "1023Bytes";
    QTest::newRow("nothing") << qint64(0) << "0Bytes";
    QTest::newRow("negative stays in bytes") << qint64(-5) << "-5Bytes";
    QTest::newRow("exactly a KB") << qint64(1024) << "1.0 KB";
    // The unit is chosen before rounding: 1048575 is below 1048576, so it stays in KB, and 1048575
    // / 1024 = 1023.999 then rounds up to 1024.0.
    QTest::newRow("just below a MB") << qint64(1048575) << "1024.0 KB";
    QTest::newRow("exactly a MB") << qint64(1048576) << "1.0 MB";
    QTest::newRow("one and a half MB") << qint64(1572864) << "1.5 MB";
    QTest::newRow("exactly a GB") << qint64(1073741824) << "1.0 GB";
    // GB is the largest unit, so 2^40 bytes divide by 2^30 and give 1024.0 instead of moving on to
    // TB.
    QTest::newRow("terabytes stay in GB") << qint64(1099511627776) << "1024.0 GB";
}

void TestCExploreFileDialog::fileSizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FileSizeText(bytes), text);
}

void TestCExploreFileDialog::opensOnThePartitionsSpace()
{
    CheckEngineFixture f;
    scriptDisk(f, 'E');
    QVERIFY(f.load());
    // Set before the dialog exists, so that both its construction and its first show run in WinPE
    // mode.
    G_WinPEMode = 1;

    CExploreFileDialog dialog(0, 0);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Explore"));
    QCOMPARE(dialog.size(), QSize(633, 449));
    QCOMPARE(dialog.button(QWizard::CancelButton)->text(), QStringLiteral("Close"));
    QCOMPARE(dialog.button(QWizard::HelpButton)->text(), QStringLiteral("Help"));
    // This dialog keeps its Help button in WinPE mode.
    QVERIFY(dialog.button(QWizard::HelpButton)->isVisible());
    for (QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton})
        QVERIFY(!dialog.button(which)->isVisible());
    CViewDialog *page = windowChild<CViewDialog>(&dialog);
    QCOMPARE(page->title(), QStringLiteral("View Disk"));
    QCOMPARE(page->subTitle(), QStringLiteral("Here you can view structure and proerties of the partitions."));
    // The seventh text, the drive message, is left out of the comparison below because this
    // scripted drive is not on an image. The time and size labels stay hidden while no file is
    // selected.
    const QStringList texts = shownTexts(page);
    QCOMPARE(texts.mid(0, 6), (QStringList{QStringLiteral("FilePath :E:"), QStringLiteral("Total Spaces:97.7 GB"),
                                           QStringLiteral("Free Spaces:48.8 GB"), QStringLiteral("<hidden>"),
                                           QStringLiteral("<hidden>"), QStringLiteral("<hidden>")}));
    // Only the name column shows.
    QTreeView *tree = fileTree(page);
    QVERIFY(!tree->isColumnHidden(0));
    for (int column = 1; column < fileModel(page)->columnCount(); ++column)
        QVERIFY(tree->isColumnHidden(column));
    // Nothing is asked of the engine beyond the cache.
    QVERIFY(f.calls(QStringLiteral("OpCheckPartition")).isEmpty());
    QCOMPARE(int(f.engine.pendingCount()), 0);
    // The focus may arrive only once events are processed after show(), hence the polling.
    QTRY_VERIFY(dialog.button(QWizard::CancelButton)->hasFocus());
}

void TestCExploreFileDialog::keysAndClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("Escape keeps it open") << int(Qt::Key_Escape) << true;
    QTest::newRow("Return closes it") << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter does nothing") << int(Qt::Key_Enter) << true;
    QTest::newRow("a letter does nothing") << int(Qt::Key_A) << true;
}

// Return and keypad Enter are different key codes in Qt, and the dialog must tell them apart: the
// first closes it, the second must not.
void TestCExploreFileDialog::keysAndClose()
{
    QFETCH(int, key);
    QFETCH(bool, stillOpen);
    CheckEngineFixture f;
    scriptDisk(f, 'E');
    QVERIFY(f.load());
    CExploreFileDialog dialog(0, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key(key));
    QCOMPARE(dialog.isVisible(), stillOpen);
    // A dialog that ignored the key must still react to its Close button, which shows that the key
    // did not leave it stuck.
    if (stillOpen) {
        QTest::mouseClick(dialog.button(QWizard::CancelButton), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
}

void TestCExploreFileDialog::drivesThatCannotBeShownSayWhy_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("message");
    QTest::newRow("no drive letter") << char(0) << "This partition has no drive letter, so its files cannot be shown.";
    QTest::newRow("not on a disk image") << 'E' << "Drive E: is not on a disk image, so its files cannot be shown.";
}

void TestCExploreFileDialog::drivesThatCannotBeShownSayWhy()
{
    QFETCH(char, letter);
    QFETCH(QString, message);
    CheckEngineFixture f;
    scriptDisk(f, letter);
    QVERIFY(f.load());
    CExploreFileDialog dialog(0, 0);
    dialog.show();
    CViewDialog *page = windowChild<CViewDialog>(&dialog);
    QCOMPARE(detailLabels(page).last()->text(), message);
    QVERIFY(detailLabels(page).last()->isVisible());
    // The tree shows nothing, not the computer's drives.
    QCOMPARE(windowChild<DriveRoot>(page)->volume(), nullptr);
    // A row count of 0 alone could mean that the listing has not been loaded yet; with nothing
    // left to fetch, the tree stays empty.
    QVERIFY(!fileModel(page)->canFetchMore(fileTree(page)->rootIndex()));
    QCOMPARE(fileModel(page)->rowCount(fileTree(page)->rootIndex()), 0);
}

// Builds a folder, a visible file and a dot file, copies them into a FAT partition and follows one
// click from the tree to the details pane. The dialog gets the record's position in the list,
// which is looked up by start sector because free space also takes up records.
void TestCExploreFileDialog::listsTheDrivesFilesAndShowsAClickedOne()
{
    QTemporaryDir source;
    QVERIFY(QDir().mkpath(source.filePath(QStringLiteral("Games"))));
    {
        QFile file(source.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        // QFile buffers writes. Without the flush the data would go out when the file closes,
        // after setFileTime(), and the system would replace the chosen time with the current one.
        QVERIFY(file.flush());
        // A time the copy into the image keeps: the details show the file system's own.
        QVERIFY(file.setFileTime(QDateTime(QDate(2018, 11, 5), QTime(17, 42, 30), Qt::LocalTime),
                                 QFileDevice::FileModificationTime));
        QFile hidden(source.filePath(QStringLiteral(".secret")));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        hidden.write("s");
    }
    ImageFixture image;
    QVERIFY(image.make("start=2048, size=40960, type=6\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.fat"), source.path()));
    // Gives the partition starting at sector 2048 the letter E; without a letter the dialog would
    // show its message instead of the files.
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));
    QVERIFY(image.load());
    int position = -1;
    const QVector<PartitionInfo> records = image.binding.getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i)
        if (records.at(i).StartingOffset == 2048)
            position = i;
    QVERIFY(position >= 0);

    CExploreFileDialog dialog(0, position);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CViewDialog *page = windowChild<CViewDialog>(&dialog);
    QVERIFY(!detailLabels(page).last()->isVisible());
    VolumeTreeModel *model = fileModel(page);
    QTreeView *tree = fileTree(page);
    // Hidden files are listed, "." and ".." are not.
    QTRY_COMPARE(rootNames(model, tree->rootIndex()),
                 (QStringList{QStringLiteral(".secret"), QStringLiteral("Games"), QStringLiteral("notes.txt")}));
    // Waiting here makes sure Close has the focus before the click, so the check at the end
    // compares against a known state.
    QTRY_VERIFY(dialog.button(QWizard::CancelButton)->hasFocus());

    QModelIndex notes;
    for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row)
        if (model->index(row, 0, tree->rootIndex()).data().toString() == QLatin1String("notes.txt"))
            notes = model->index(row, 0, tree->rootIndex());
    QVERIFY(notes.isValid());
    // visualRect() is empty for a row outside the visible area, so the row is scrolled into view
    // before its centre is used. The click goes to the viewport, whose coordinates visualRect()
    // returns.
    tree->scrollTo(notes);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(notes).center());

    const QStringList texts = shownTexts(page);
    QCOMPARE(texts.at(0), QStringLiteral("FilePath : E:/notes.txt"));
    QCOMPARE(texts.at(1), QStringLiteral("FileType :txt File"));
    // The creation stamp depends on when the image was filled, so just its form is compared.
    QVERIFY2(QRegularExpression(QStringLiteral("^Created  :\\d{4}-\\d\\d-\\d\\d, \\d\\d:\\d\\d:\\d\\d$")).match(texts.at(2)).hasMatch(),
             qPrintable(texts.at(2)));
    // FAT stores modification times in steps of two seconds; the even 30 seconds come back
    // unchanged.
    QCOMPARE(texts.at(3), QStringLiteral("Modified :2018-11-05, 17:42:30"));
    QVERIFY2(texts.at(4).startsWith(QStringLiteral("Accessed :")), qPrintable(texts.at(4)));
    QCOMPARE(texts.at(5), QStringLiteral("FileSize :1.5 KB"));
    // The click hands the focus back to Close.
    QVERIFY(dialog.button(QWizard::CancelButton)->hasFocus());
}

// FAT keeps creation and access stamps only optionally; an entry whose stamps are 0 shows no
// time for them rather than the start of the epoch.
void TestCExploreFileDialog::entryWithoutStampsShowsNoTime()
{
    QTemporaryDir source;
    {
        QFile file(source.filePath(QStringLiteral("old.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept since long ago");
        QVERIFY(file.flush());
        // The seconds are even for FAT's two-second steps, so 05:06:08 can be expected exactly.
        QVERIFY(file.setFileTime(QDateTime(QDate(2001, 3, 4), QTime(5, 6, 8), Qt::LocalTime),
                                 QFileDevice::FileModificationTime));
    }
    ImageFixture image;
    QVERIFY(image.make("start=2048, size=40960, type=6\n", 64ll << 20));
    QVERIFY(image.makeFileSystem(2048, 40960, QStringLiteral("mkfs.fat"), source.path()));
    QVERIFY(image.writeSidecar({QStringLiteral("letter 2048 E")}));

    // The root folder follows the reserved sectors and the FATs; clear the entry's creation
    // time, creation date and access date (bytes 0x0D to 0x13).
    const QByteArray boot = image.readSectors(2048, 1);
    // The casts to quint8 matter: a plain char of 0x80 or more may be negative and would spoil the
    // bits of the other byte.
    const auto le16 = [&boot](int at) { return int(quint8(boot.at(at))) | int(quint8(boot.at(at + 1))) << 8; };
    // Reserved sectors plus all FAT copies, times the sector size, counted from the partition's
    // start. For example, 4 reserved sectors and two FATs of 40 sectors put the root folder 84
    // sectors in: 2048 * 512 + 84 * 512 = 1091584.
    const qint64 root = 2048ll * 512 + qint64(le16(0x0E) + quint8(boot.at(0x10)) * le16(0x16)) * le16(0x0B);
    qint64 entry = -1;
    // Folder entries are 32 bytes long and begin with the 8.3 name, padded with blanks and without
    // its dot. The loop ends at the first match or at the root folder's entry limit.
    for (int i = 0; i < le16(0x11) && entry < 0; ++i) {
        if (image.read(root + 32 * i, 11) == "OLD     TXT")
            entry = root + 32 * i;
    }
    QVERIFY(entry > 0);
    // Seven bytes from 0x0D reach 0x13 and stop short of the modification stamp at 0x16, which the
    // test still expects to see.
    QVERIFY(image.write(entry + 0x0D, QByteArray(7, '\0')));
    QVERIFY(image.fatIsClean(2048, 40960));
    // The image is loaded after the patch, so the dialog reads the cleared stamps.
    QVERIFY(image.load());

    CExploreFileDialog dialog(0, image.position(2048));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    CViewDialog *page = windowChild<CViewDialog>(&dialog);
    VolumeTreeModel *model = fileModel(page);
    QTreeView *tree = fileTree(page);
    QTRY_COMPARE(rootNames(model, tree->rootIndex()), QStringList{QStringLiteral("old.txt")});
    const QModelIndex old = model->index(0, 0, tree->rootIndex());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(old).center());

    const QStringList texts = shownTexts(page);
    QCOMPARE(texts.at(2), QStringLiteral("Created  :"));
    QCOMPARE(texts.at(3), QStringLiteral("Modified :2001-03-04, 05:06:08"));
    QCOMPARE(texts.at(4), QStringLiteral("Accessed :"));
}

TESSARY_TEST_CLASS(TestCExploreFileDialog)
#include "TestCExploreFileDialog.moc"
