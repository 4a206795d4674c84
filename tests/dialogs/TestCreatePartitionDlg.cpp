/*
 * Covers the cluster-size list and the two-step dialog that creates a partition. Sizes and
 * positions are kept in 512-byte sectors, so 2097152 is 1 GiB, while the entries show MB or GB.
 * Most dialog tests script a disk, open the dialog on a free record and check that the size
 * entries, the draggable block, the disk bar and the queued request agree after typing or
 * dragging. The others load a disk image, queue through the dialog, commit and read the result
 * with sfdisk and blkid. Loading comes before the dialog, and typing needs its window to be
 * active.
 */
#include "BuildClusterSizeList.h"
#include "CCommFunction.h"
#include "CCreatePartitionDlg.h"
#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskSpinBox.h"
#include "CDiskWidget.h"
#include "DialogFixture.h"
#include "ImageFixture.h"
#include "DialogFixtureLog.h"
#include "DialogFixtureUrlCatcher.h"
#include "DialogFixtureWidgets.h"
#include "ModalAnswerer.h"
#include "PlacementWidgets.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <climits>

using ClusterMap = QMap<QString, quint32>;
// Makes the map usable as a data column. The alias is needed because the macro would take the
// comma between the map's two type arguments for an argument separator.
Q_DECLARE_METATYPE(ClusterMap)

class TestCreatePartitionDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void clusterSizeList_data();
    void clusterSizeList();
    void freeRangeTakesInUnallocatedNeighbours_data();
    void freeRangeTakesInUnallocatedNeighbours();
    void regionFoundByItsRecordWhenTheBarDropsSmallFreeBlocks();
    void createQueuesTheChoicesShown();
    void choicesReachTheRequest_data();
    void choicesReachTheRequest();
    void labelLimitFollowsFileSystemAndEditsResetCluster();
    void typedSizesKeepTheBlockInsideTheRange_data();
    void typedSizesKeepTheBlockInsideTheRange();
    void draggingTheEndEdgeGivesRoomAfter();
    void blockAtTheFrameEndStaysVisible_data();
    void blockAtTheFrameEndStaysVisible();
    void oneUnitForEveryEntryAndBlock_data();
    void oneUnitForEveryEntryAndBlock();
    void pendingLimit_data();
    void pendingLimit();
    void failedQueueShowsTheReason_data();
    void failedQueueShowsTheReason();
    void helpButtonsInWinPE_data();
    void helpButtonsInWinPE();
    void stepsCarryTheBar();
    void createdPartitionLandsOnTheImage();
    void ntfsLabelSurvivesASizeChange_data();
    void ntfsLabelSurvivesASizeChange();
    void smallestTypedSizeFitsTheRegion();
    void createStaysOnItsSideOfTheExtendedEdge_data();
    void createStaysOnItsSideOfTheExtendedEdge();
    void refusedCreateKeepsEveryChoice();
    void typedSpaceKeepsItsKeys_data();
    void typedSpaceKeepsItsKeys();
    void typedPastALimitEndsAtIt_data();
    void typedPastALimitEndsAtIt();
};

namespace {

const quint32 kDisk = 3;  // the engine's number, not the disk's position 0
// One cylinder, 16065 sectors or about 7.84 MiB: the smallest size the dialog's length entry
// accepts, and the size below which the bar draws no block for a free region.
const qint64 kCylinder = 255 * 63;

// NTFS, three unallocated records in a row, FAT32. The middle one is logical; its neighbours
// are free space of neighbourClass: logical when the engine reports the free space of one
// extended partition in pieces, primary when they lie outside the extended partition.
void scriptDisk(DialogFixture &f, quint32 neighbourClass = PC_Logical)
{
    // 8 GiB are 16777216 sectors, which is where the last record, 5767168 + 11010048, ends. Each
    // record starts where the one before it ends, so the three free ones form one run of 1.75 GiB.
    FakeEngine::Disk &d = f.engine.addDisk(kDisk, 8ull << 30);
    d.records = {FakeEngine::record(kDisk, 1, 2048, 2095104, PSI_NTFS, 'C'),
                 FakeEngine::record(kDisk, 2, 2097152, 1048576, PSI_Unallocated, 0, u"", 0, neighbourClass),
                 FakeEngine::record(kDisk, 3, 3145728, 2097152, PSI_Unallocated, 0, u"", 0, PC_Logical),
                 FakeEngine::record(kDisk, 4, 5242880, 524288, PSI_Unallocated, 0, u"", 0, neighbourClass),
                 FakeEngine::record(kDisk, 5, 5767168, 11010048, PSI_FAT32, 'D')};
    // Bit n stands for the nth letter after A: bit 4 gives E:, and bit 25, used in a later row,
    // gives Z:.
    f.engine.freeLetterMask = (1u << 4) | (1u << 6);  // E: and G:
    f.engine.partitionClassMask = PC_Primary | PC_Logical;
    f.engine.filesystemMask = FST_FAT16 | FST_FAT32 | FST_NTFS;
    // Limits in sectors per cluster: 1 to 128 is 512 bytes to 64K, and the default of 8 is 4K.
    f.engine.clusterMinimum = 1;
    f.engine.clusterDefault = 8;
    f.engine.clusterMaximum = 128;
}

QComboBox *combo(QWidget *dialog, const char *name)
{
    return dialog->findChild<QComboBox *>(QLatin1String(name));
}

// The number entry inside the holder of that name ("afterLabel"); null when either is missing.
CDiskSpinBox *entryIn(QWidget *dialog, const QString &holder)
{
    auto *label = dialog->findChild<QLabel *>(holder);
    return label ? label->findChild<CDiskSpinBox *>() : nullptr;
}

// Typing and focus checks need an active window. QVERIFY in a helper returns from the helper, not
// from the calling test: a failure is recorded, but the caller runs on.
void showActive(QWidget *dialog)
{
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}

// A number field of the request that Create queued, as its log line gives it.
quint64 loggedRequest(const DialogFixtureLog &log, const char *field)
{
    // For example "CCreatePartitionDlg accept() [StartOffSet]" followed directly by the number, so
    // a changed log text makes this return 0.
    const QString label = QString("CCreatePartitionDlg accept() [%1]").arg(field);
    const QStringList lines = log.messages("DEBUG").filter(label);
    // The last match counts, because a test may press Create again after a refusal. Without a
    // matching line, or when no number follows, the result is 0.
    return lines.isEmpty() ? 0 : lines.last().mid(label.size()).toULongLong();
}

// Types a value (in the entry's unit) as the user would: the entry has the focus.
void type(CDiskSpinBox *entry, double value)
{
    // setValue() delivers the number in one step, where retype() further down sends single keys
    // and so passes through the numbers in between.
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    entry->setValue(value);
}

} // namespace

void TestCreatePartitionDlg::init()
{
    // Qt Test calls init() before each row, so a WinPE mode or an Apply result of an earlier row
    // cannot reach the next dialog.
    G_WinPEMode = 0;
    CCommFunction::instance()->setMsgBoxResult(0);
}

// minimum, deflt and maximum are in sectors per cluster; texts is the list in display order, map
// the sectors behind each text.
void TestCreatePartitionDlg::clusterSizeList_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<uint>("deflt");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<ClusterMap>("map");

    // Doubling from 1 to 128 gives eight sizes. One sector is written in bytes, larger ones in K:
    // 16 sectors * 512 = 8K. "Default" stands first and maps to the default given.
    QTest::newRow("512 bytes to 64K")
        << 1 << 8u << 128
        << QStringList{"Default", "512Bytes", "1K", "2K", "4K", "8K", "16K", "32K", "64K"}
        << ClusterMap{{"Default", 8}, {"512Bytes", 1}, {"1K", 2}, {"2K", 4}, {"4K", 8},
                      {"8K", 16}, {"16K", 32}, {"32K", 64}, {"64K", 128}};
    QTest::newRow("minimum above maximum: Default alone")
        << 16 << 8u << 4 << QStringList{"Default"} << ClusterMap{{"Default", 8}};
    // A failed query leaves the limits at 0; doubling 0 would never end.
    QTest::newRow("limits of 0") << 0 << 0u << 0 << QStringList{"Default"} << ClusterMap{{"Default", 0}};
    // Doubled, -4 moves further away from 64, so a loop that waits for the maximum would not stop
    // there.
    QTest::newRow("negative minimum") << -4 << 8u << 64 << QStringList{"Default"} << ClusterMap{{"Default", 8}};
    QTest::newRow("one size") << 8 << 8u << 8 << QStringList{"Default", "4K"} << ClusterMap{{"Default", 8}, {"4K", 8}};
    // Doubling must stop rather than wrap past the largest int.
    QTest::newRow("maximum at INT_MAX")
        << (1 << 30) << 8u << INT_MAX << QStringList{"Default", "536870912K"}
        << ClusterMap{{"Default", 8}, {"536870912K", 1u << 30}};
}

// Calls the list builder directly, without a dialog. In the row near INT_MAX, 2^30 sectors * 512
// bytes are 536870912K, more bytes than 32 bits hold, and the next doubling would exceed an int.
void TestCreatePartitionDlg::clusterSizeList()
{
    QFETCH(int, minimum);
    QFETCH(uint, deflt);
    QFETCH(int, maximum);
    QFETCH(QStringList, texts);
    QFETCH(ClusterMap, map);

    // Filled beforehand to show that old contents are replaced, not added to.
    QStringList outTexts{"stale"};
    ClusterMap outMap{{"stale", 99}};
    BuildClusterSizeList(minimum, deflt, maximum, outTexts, outMap);
    QCOMPARE(outTexts, texts);
    QCOMPARE(outMap, map);
}

// rangeStart and rangeEnd bound where the new partition may go, the end exclusive; before and
// after are the free sectors on either side of the selected record inside that range.
void TestCreatePartitionDlg::freeRangeTakesInUnallocatedNeighbours_data()
{
    QTest::addColumn<quint32>("neighbourClass");
    QTest::addColumn<int>("partIndex");
    QTest::addColumn<qint64>("rangeStart");
    QTest::addColumn<qint64>("rangeEnd");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");

    const quint32 logical = PC_Logical;
    QTest::newRow("free records on both sides") << logical << 2 << qint64(2097152) << qint64(5767168)
                                                << qint64(1048576) << qint64(524288);
    // Just the adjoining record is taken in: the range ends at 5242880, although the record at
    // position 3 is free as well.
    QTest::newRow("partition before, free after") << logical << 1 << qint64(2097152) << qint64(5242880) << qint64(0)
                                                  << qint64(2097152);
    QTest::newRow("free before, partition after") << logical << 3 << qint64(3145728) << qint64(5767168)
                                                  << qint64(2097152) << qint64(0);
    // The engine puts a logical inside the extended partition and a primary outside it: free
    // space across that edge is no room for either.
    const quint32 primary = PC_Primary;
    // The logical region keeps to itself, 3145728 to 5242880, although free space touches both its
    // ends.
    QTest::newRow("logical between primary free space") << primary << 2 << qint64(3145728) << qint64(5242880)
                                                        << qint64(0) << qint64(0);
    QTest::newRow("primary before logical free space") << primary << 1 << qint64(2097152) << qint64(3145728)
                                                       << qint64(0) << qint64(0);
    QTest::newRow("primary after logical free space") << primary << 3 << qint64(5242880) << qint64(5767168)
                                                      << qint64(0) << qint64(0);
}

// Each row opens the dialog on one free record and compares the block's limits, the four entries
// and the bar with the range worked out in the table.
void TestCreatePartitionDlg::freeRangeTakesInUnallocatedNeighbours()
{
    QFETCH(quint32, neighbourClass);
    QFETCH(int, partIndex);
    QFETCH(qint64, rangeStart);
    QFETCH(qint64, rangeEnd);
    QFETCH(qint64, before);
    QFETCH(qint64, after);

    DialogFixture f;
    scriptDisk(f, neighbourClass);
    QVERIFY(f.load());
    const PartitionInfo region = f.binding->getDiskPartList().at(0).at(partIndex);

    CCreatePartitionDlg dialog(f.binding.get(), 0, partIndex);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    // The new block may be dragged over the whole free range.
    QCOMPARE(w.block->boundaryMin(), rangeStart);
    QCOMPARE(w.block->boundaryMax(), rangeEnd);
    // The new partition starts as the selected region itself.
    QCOMPARE(w.length->diskSize(), qint64(region.PartitionLength));
    QCOMPARE(w.block->getStart(), qint64(region.StartingOffset));
    QCOMPARE(w.shown->diskSize(), qint64(region.PartitionLength));
    QVERIFY(!w.shown->isEnabled());
    QCOMPARE(w.length->diskMinimum(), kCylinder);
    // The length may grow over the whole range, 5767168 - 2097152 = 3670016 sectors in the first
    // row.
    QCOMPARE(w.length->diskMaximum(), rangeEnd - rangeStart);
    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.after->diskSize(), after);
    // Either space can take up the room of both, since moving the partition turns one into the
    // other: 1048576 + 524288 = 1572864 in the first row.
    QCOMPARE(w.before->diskMaximum(), before + after);
    // The bar shows the new partition where the region was, selected.
    CDiskWidget *regionBlock = w.barBlock(partIndex);
    QVERIFY(regionBlock);
    QVERIFY(regionBlock->m_selected);
    QVERIFY(!regionBlock->isFreeSpace());
    // The bar mirrors the placement and takes no input; sizes are changed in the block and the
    // entries.
    QVERIFY(!w.bar->isEnabled());
    // The caption counts disks by position, so it reads 0 for the disk that the engine numbers 3.
    QCOMPARE(w.bar->m_label->text(), QString(" Disk 0"));
}

// The first free record, 1985 sectors, has no block, so counting blocks and counting records give
// different results from there on. The dialog has to match the region by its record.
void TestCreatePartitionDlg::regionFoundByItsRecordWhenTheBarDropsSmallFreeBlocks()
{
    DialogFixture f;
    FakeEngine::Disk &d = f.engine.addDisk(0, 4ull << 30);
    // Free regions of under one cylinder get no block in the bar.
    d.records = {FakeEngine::record(0, 7, 63, 1985, PSI_Unallocated),
                 FakeEngine::record(0, 1, 2048, 2095104, PSI_NTFS),
                 FakeEngine::record(0, 8, 2097152, 1048576, PSI_Unallocated),
                 FakeEngine::record(0, 2, 3145728, 2097152, PSI_FAT32),
                 FakeEngine::record(0, 9, 5242880, 8000, PSI_Unallocated)};
    f.engine.filesystemMask = FST_NTFS;
    f.engine.partitionClassMask = PC_Primary;
    QVERIFY(f.load());

    {
        CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
        CDiskWidget *regionBlock = PlacementWidgets(&dialog).barBlock(2);
        QVERIFY(regionBlock);
        QVERIFY(regionBlock->m_selected);
        QCOMPARE(regionBlock->getStart(), qint64(2097152));
        QVERIFY(regionBlock->sizeText().endsWith("(NTFS)"));
        dialog.accept();
    }
    // A region too small for a block of its own is still queued by its own numbers.
    {
        CCreatePartitionDlg dialog(f.binding.get(), 0, 4);
        QVERIFY(!PlacementWidgets(&dialog).barBlock(4));
        // Changing the label also renames the region's block in the bar; here there is none, and
        // the edit must work without it.
        dialog.findChild<QLineEdit *>("lineEditVolume")->setText("Tiny");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // A region smaller than a cylinder is asked for whole: a cylinder would run past its end.
    QCOMPARE(f.calls("OpAddCreate"), (QStringList{"OpAddCreate 0 8 2097152 1048576", "OpAddCreate 0 9 5242880 8000"}));
}

// Accepts the dialog untouched, so this fixes both the preselected choices and how they are
// translated into the request.
void TestCreatePartitionDlg::createQueuesTheChoicesShown()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());

    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    QCOMPARE(dialog.windowTitle(), QString("Create Partition"));
    QCOMPARE(comboItems(combo(&dialog, "comboBoxLogical")), (QStringList{"Primary", "Logical"}));
    // Both classes are on offer; the region's own class decides which is preselected.
    QCOMPARE(combo(&dialog, "comboBoxLogical")->currentText(), QString("Logical"));
    QCOMPARE(comboItems(combo(&dialog, "comboBoxLogicalNumber")), (QStringList{"None", "E:", "G:"}));
    // The first free letter is preselected, although "None" stands ahead of it.
    QCOMPARE(combo(&dialog, "comboBoxLogicalNumber")->currentText(), QString("E:"));
    // "Unformatted" is added behind the file systems in the engine's mask, and NTFS is preselected
    // although FAT16 leads the list.
    QCOMPARE(comboItems(combo(&dialog, "comboBoxfstype")), (QStringList{"FAT16", "FAT32", "NTFS", "Unformatted"}));
    QCOMPARE(combo(&dialog, "comboBoxfstype")->currentText(), QString("NTFS"));
    QCOMPARE(combo(&dialog, "comboBoxCluster")->currentText(), QString("Default"));
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEditVolume")->text(), QString("New Volume"));
    // The file systems were asked for the region's length.
    QVERIFY(f.calls("OpGetFormatFilesystemType").contains("OpGetFormatFilesystemType 2097152"));

    DialogFixtureLog log;
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.engine.creates.size(), size_t(1));
    const CreatePartitionParam &p = f.engine.creates.at(0);
    // Disk number, partition number, start and length. The region at position 2 has partition
    // number 3.
    QCOMPARE(f.calls("OpAddCreate"), QStringList{"OpAddCreate 3 3 3145728 2097152"});
    QCOMPARE(p.PartitionClass, quint32(PC_Logical));
    QCOMPARE(QString::fromLatin1(p.PartitionDirveLetter), QString("E:"));
    QCOMPARE(p.PartitionFilesystemType, quint32(FST_NTFS));
    QCOMPARE(p.PartitionSectorsPerCluster, quint32(8));  // "Default" sends the engine's default
    QCOMPARE(requestLabel(p.PartitionVolume, 130), QString("New Volume"));
    // The complete text and order of the lines are fixed here; loggedRequest() depends on this
    // format to read back start and length in the image tests.
    QCOMPARE(log.messages("DEBUG").filter("CCreatePartitionDlg accept()"),
             (QStringList{"CCreatePartitionDlg accept() [disk_num]3", "CCreatePartitionDlg accept() [part_num]3",
                          "CCreatePartitionDlg accept() [StartOffSet]3145728",
                          "CCreatePartitionDlg accept() [PartitionLenght]2097152",
                          "CCreatePartitionDlg accept() [PartitionClass]Logical",
                          "CCreatePartitionDlg accept() [PartitionDirveLetter]E:",
                          "CCreatePartitionDlg accept() [PartitionFilesystemType]NTFS",
                          "CCreatePartitionDlg accept() [PartitionSectorsPerCluster]Default",
                          "CCreatePartitionDlg accept() [PartitionVolume]New Volume"}));
    QVERIFY(log.messages("WARN").isEmpty());
}

// fsCode and sectorsPerCluster are what the engine must receive for the texts chosen; cls and
// letter follow from the masks, as the rows leave the dialog's preselection in place.
void TestCreatePartitionDlg::choicesReachTheRequest_data()
{
    QTest::addColumn<uint>("classMask");
    QTest::addColumn<uint>("letterMask");
    QTest::addColumn<QString>("failingQuery");
    QTest::addColumn<QString>("fileSystem");  // chosen on step 2; empty keeps the preselection
    QTest::addColumn<QString>("cluster");     // chosen after the file system; empty keeps "Default"
    QTest::addColumn<uint>("cls");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<uint>("fsCode");
    QTest::addColumn<uint>("sectorsPerCluster");
    QTest::addColumn<QStringList>("clusterItems");

    const QStringList all{"Default", "512Bytes", "1K", "2K", "4K", "8K", "16K", "32K", "64K"};
    // The region is logical, but primary is the one class allowed, so primary is sent. With no
    // free letter the request carries an empty one, and 4K becomes 4096 / 512 = 8 sectors.
    QTest::newRow("primary only, no free letter, FAT32 with 4K")
        << uint(PC_Primary) << 0u << QString() << "FAT32" << "4K" << uint(PC_Primary) << QString() << uint(FST_FAT32)
        << 8u << all;
    // With both classes allowed the logical region stays logical. 512 bytes are one sector per
    // cluster.
    QTest::newRow("FAT16 with 512 bytes") << uint(PC_Primary | PC_Logical) << (1u << 25) << QString() << "FAT16"
                                          << "512Bytes" << uint(PC_Logical) << "Z:" << uint(FST_FAT16) << 1u << all;
    QTest::newRow("unformatted sends no file system and no cluster")
        << uint(PC_Primary | PC_Logical) << (1u << 4) << QString() << "Unformatted" << QString() << uint(PC_Logical)
        << "E:" << 0u << 0u << all;
    // The region's own class (logical here) travels when the engine allows none.
    QTest::newRow("no class allowed") << 0u << (1u << 4) << QString() << QString() << QString() << uint(PC_Logical)
                                      << "E:" << uint(FST_NTFS) << 8u << all;
    // The mask does hold E:, but the failed query must keep it from being offered.
    QTest::newRow("letter query failed: None alone")
        << uint(PC_Primary) << (1u << 4) << "OpGetAvailableDriveLetters" << QString() << QString() << uint(PC_Primary)
        << QString() << uint(FST_NTFS) << 8u << all;
    // Limits a failed query left are no answer: "Default" alone, and the engine chooses.
    QTest::newRow("cluster query failed") << uint(PC_Primary) << (1u << 4) << "OpGetAvailableClusterSectorsNTFS"
                                          << QString() << QString() << uint(PC_Primary) << "E:" << uint(FST_NTFS) << 0u
                                          << QStringList{"Default"};
}

void TestCreatePartitionDlg::choicesReachTheRequest()
{
    QFETCH(uint, classMask);
    QFETCH(uint, letterMask);
    QFETCH(QString, failingQuery);
    QFETCH(QString, fileSystem);
    QFETCH(QString, cluster);
    QFETCH(uint, cls);
    QFETCH(QString, letter);
    QFETCH(uint, fsCode);
    QFETCH(uint, sectorsPerCluster);
    QFETCH(QStringList, clusterItems);

    DialogFixture f;
    scriptDisk(f);
    f.engine.partitionClassMask = classMask;
    f.engine.freeLetterMask = letterMask;
    if (!failingQuery.isEmpty())
        f.engine.setResult(failingQuery.toStdString(), VE_EIO);
    QVERIFY(f.load());

    DialogFixtureLog log;
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    dialog.nextStep();
    // The order matters: choosing a file system puts the cluster size back to "Default", so a
    // cluster chosen first would be lost.
    if (!fileSystem.isEmpty())
        combo(&dialog, "comboBoxfstype")->setCurrentText(fileSystem);
    if (!cluster.isEmpty())
        combo(&dialog, "comboBoxCluster")->setCurrentText(cluster);
    // For "Unformatted" the sizes stay in the list, and the combo is disabled instead.
    QCOMPARE(comboItems(combo(&dialog, "comboBoxCluster")), clusterItems);
    const bool unformatted = fileSystem == "Unformatted";
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEditVolume")->isEnabled(), !unformatted);
    QCOMPARE(combo(&dialog, "comboBoxCluster")->isEnabled(), !unformatted);
    if (failingQuery == "OpGetAvailableDriveLetters")
        QCOMPARE(comboItems(combo(&dialog, "comboBoxLogicalNumber")), QStringList{"None"});
    // A failed query does not stop the dialog, but it has to leave a warning in the log.
    if (!failingQuery.isEmpty())
        QVERIFY(!log.messages("WARN").isEmpty());

    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.engine.creates.size(), size_t(1));
    const CreatePartitionParam &p = f.engine.creates.at(0);
    QCOMPARE(p.PartitionClass, quint32(cls));
    QCOMPARE(QString::fromLatin1(p.PartitionDirveLetter), letter);
    QCOMPARE(p.PartitionFilesystemType, quint32(fsCode));
    QCOMPARE(p.PartitionSectorsPerCluster, quint32(sectorsPerCluster));
    // The new block shows the same.
    QCOMPARE(PlacementWidgets(&dialog).block->getPartitionInfo()->PartitionClass, quint32(cls));
}

// Follows one dialog through a chain of changes, so the order of the steps is part of the test.
void TestCreatePartitionDlg::labelLimitFollowsFileSystemAndEditsResetCluster()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    QLineEdit *label = dialog.findChild<QLineEdit *>("lineEditVolume");
    QComboBox *fs = combo(&dialog, "comboBoxfstype");
    QComboBox *cluster = combo(&dialog, "comboBoxCluster");

    const QString longLabel = QString(40, QLatin1Char('x'));
    label->setText(longLabel);
    QCOMPARE(label->text().size(), 32);  // NTFS
    fs->setCurrentText("FAT32");
    // Switching to FAT32 cuts the text at once, from 32 to 11 characters, so the long label has to
    // be set again for NTFS.
    QCOMPARE(label->text().size(), 11);
    fs->setCurrentText("NTFS");
    label->setText(longLabel);
    QCOMPARE(label->text().size(), 32);

    // What Create queues at each point; the dialog stays as it is and may queue again.
    auto queued = [&dialog, &f] {
        // accept() can be called repeatedly because the dialog object lives on; back() is the
        // newest of the requests.
        dialog.accept();
        return f.engine.creates.back();
    };
    cluster->setCurrentText("16K");
    QCOMPARE(queued().PartitionSectorsPerCluster, quint32(32));
    // 16K was 32 sectors; editing the label puts the combo back to "Default", and the next request
    // carries 8.
    label->setText("Data");
    QCOMPARE(cluster->currentText(), QString("Default"));
    QCOMPARE(queued().PartitionSectorsPerCluster, quint32(8));
    cluster->setCurrentText("1K");
    fs->setCurrentText("FAT16");
    QCOMPARE(cluster->currentText(), QString("Default"));

    // The blocks show the choice.
    const PlacementWidgets w(&dialog);
    QCOMPARE(w.block->getPartitionInfo()->PartitionType, quint32(PSI_FAT16));
    QVERIFY(w.block->sizeText().endsWith("(FAT16)"));
    CDiskWidget *regionBlock = w.barBlock(2);
    QVERIFY(regionBlock);
    QVERIFY(regionBlock->sizeText().endsWith("(FAT16)"));
    QCOMPARE(regionBlock->nameText(), QString("Data(E:)"));

    const CreatePartitionParam last = queued();
    QCOMPARE(requestLabel(last.PartitionVolume, 130), QString("Data"));
    QCOMPARE(quint32(last.PartitionFilesystemType), quint32(FST_FAT16));
}

// entry names the holder of the box typed into; the three sector columns add up to the range,
// 3670016, in each row.
void TestCreatePartitionDlg::typedSizesKeepTheBlockInsideTheRange_data()
{
    // Selected region 2: range 1.75 GB = 0.5 GB free before + 1 GB + 0.25 GB free after.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<double>("gigabytes");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("after");

    // 3 GB exceed the range, so the size ends at 1.75 * 2097152 = 3670016 and both spaces drop to
    // 0.
    QTest::newRow("size beyond the range gives the range") << "afterLabel" << 3.0 << qint64(0) << qint64(3670016)
                                                           << qint64(0);
    // 1.5 GB are 3145728 sectors, but from the current start just 2621440 remain. The start moves
    // left by the missing 524288, which halves the space before.
    QTest::newRow("size with no room after moves the start left")
        << "afterLabel" << 1.5 << qint64(524288) << qint64(3145728) << qint64(0);
    QTest::newRow("smaller size grows the space after") << "afterLabel" << 0.5 << qint64(1048576) << qint64(1048576)
                                                        << qint64(1572864);
    // The size is kept: 1 GB exceeds the 1572864 sectors of room, so the space before stops there
    // and nothing is left after.
    QTest::newRow("space before beyond the room left") << "beforeUnusedLabel" << 1.0 << qint64(1572864)
                                                       << qint64(2097152) << qint64(0);
    QTest::newRow("smaller space before") << "beforeUnusedLabel" << 0.25 << qint64(524288) << qint64(2097152)
                                          << qint64(1048576);
    // Clearing the space after pushes the partition to the end of the range at unchanged size.
    QTest::newRow("no space after") << "afterUnusedLabel" << 0.0 << qint64(1572864) << qint64(2097152) << qint64(0);
}

void TestCreatePartitionDlg::typedSizesKeepTheBlockInsideTheRange()
{
    QFETCH(QString, entry);
    QFETCH(double, gigabytes);
    QFETCH(qint64, before);
    QFETCH(qint64, size);
    QFETCH(qint64, after);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    showActive(&dialog);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    CDiskSpinBox *box = entryIn(&dialog, entry);
    QVERIFY(box);
    type(box, gigabytes);

    // Both blocks and both space entries show the new placement.
    const qint64 start = 2097152 + before;
    QCOMPARE(w.block->getStart(), start);
    QCOMPARE(w.block->getLength(), size);
    CDiskWidget *regionBlock = w.barBlock(2);
    QVERIFY(regionBlock);
    QCOMPARE(regionBlock->getStart(), start);
    QCOMPARE(regionBlock->getLength(), size);
    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.after->diskSize(), after);
    // The room to share is the range less the size, so this maximum moves when the size is
    // changed.
    QCOMPARE(w.after->diskMaximum(), before + after);
    // The file systems are asked again for the new length.
    QVERIFY(f.calls("OpGetFormatFilesystemType").contains(QString("OpGetFormatFilesystemType %1").arg(size)));

    dialog.accept();
    QCOMPARE(f.calls("OpAddCreate"), QStringList{QString("OpAddCreate 3 3 %1 %2").arg(start).arg(size)});
}

// How many sectors the drag removes depends on the scale of the block, so the test takes the new
// size from the entry and derives the other values from it.
void TestCreatePartitionDlg::draggingTheEndEdgeGivesRoomAfter()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    showActive(&dialog);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    CDiskWidget *block = w.block;
    const qint64 start = block->getStart();
    const qint64 length = block->getLength();

    w.dragLengthEdge(100);

    // The size entry and the block show the dragged length.
    const qint64 size = w.length->diskSize();
    // The sectors given up at the end; the start stays, so they go to the space after.
    const qint64 shrunk = length - size;
    QVERIFY2(shrunk > 0, qPrintable(QString::number(size)));
    QCOMPARE(block->getLength(), size);
    QCOMPARE(block->getStart(), start);
    QCOMPARE(w.before->diskSize(), qint64(1048576));
    QCOMPARE(w.after->diskSize(), qint64(524288) + shrunk);
    // The maximum has to grow with the drag; an old value of 1572864 would refuse part of the new
    // room.
    QCOMPARE(w.before->diskMaximum(), qint64(1048576) + 524288 + shrunk);
    // The bar follows: the free block after the partition starts where it now ends.
    CDiskWidget *regionBlock = w.barBlock(2);
    QVERIFY(regionBlock);
    // m_widgets is in disk order, so the next index is the block that follows the partition.
    const int at = w.bar->m_widgets.indexOf(regionBlock);
    QCOMPARE(regionBlock->getLength(), size);
    CDiskWidget *next = w.bar->m_widgets.value(at + 1);
    QVERIFY(next && next->isFreeSpace());
    QCOMPARE(next->getStart(), start + size);

    // The whole new room can go after the partition.
    const qint64 room = qint64(1048576) + 524288 + shrunk;
    QCOMPARE(w.after->diskMaximum(), room);
    // With nothing before, the partition moves to the start of the range and the space after takes
    // up the entire room.
    type(w.before, 0.0);
    QCOMPARE(w.after->diskSize(), room);
    QCOMPARE(block->getStart(), qint64(2097152));
}

// x is the block's expected left edge in pixels. One pixel is 3670016 / 581, about 6317 sectors.
void TestCreatePartitionDlg::blockAtTheFrameEndStaysVisible_data()
{
    QTest::addColumn<qint64>("spaceAfter");
    QTest::addColumn<int>("x");

    // Range 3670016 sectors over 581 pixels.
    QTest::newRow("nothing follows") << qint64(0) << 581 - 9;
    // 4096 sectors are less than one pixel, yet the block moves one pixel to the left so that the
    // remaining space can be seen.
    QTest::newRow("a little space follows") << qint64(4096) << 581 - 10;
    // Away from the end the plain scale holds: 2605375 sectors before the block / 6316.7 gives
    // 412.
    QTest::newRow("away from the end") << qint64(1048576) << int((3670016 - 1048576 - kCylinder) / (3670016 / 581.0));
}

// One cylinder is about 2.5 pixels at this scale, so at the end of the frame the block is moved in
// to stay visible while its start in sectors stays exact.
void TestCreatePartitionDlg::blockAtTheFrameEndStaysVisible()
{
    QFETCH(qint64, spaceAfter);
    QFETCH(int, x);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    CDiskWidget *block = w.block;
    const qint64 start = block->boundaryMax() - spaceAfter - kCylinder;
    // As the block reports a drag, then its release.
    dialog.DiskSizeChanged(block->getIndex(), start, kCylinder, 0);
    dialog.Applyed();
    QCOMPARE(w.after->diskSize(), spaceAfter);
    QCOMPARE(block->x(), x);
    QCOMPARE(block->getStart(), start);
}

// Index 0 is MB, index 1 is GB; the rows lie on both sides of 2097152 sectors.
void TestCreatePartitionDlg::oneUnitForEveryEntryAndBlock_data()
{
    QTest::addColumn<qint64>("regionLength");
    QTest::addColumn<int>("unitIndex");

    QTest::newRow("1 GiB starts in GB") << qint64(2097152) << 1;
    QTest::newRow("just under 1 GiB starts in MB") << qint64(2097151) << 0;
}

void TestCreatePartitionDlg::oneUnitForEveryEntryAndBlock()
{
    QFETCH(qint64, regionLength);
    QFETCH(int, unitIndex);

    DialogFixture f;
    FakeEngine::Disk &d = f.engine.addDisk(0, 4ull << 30);
    d.records = {FakeEngine::record(0, 1, 2048, 2095104, PSI_NTFS),
                 FakeEngine::record(0, 2, 2097152, quint64(regionLength), PSI_Unallocated),
                 FakeEngine::record(0, 3, 2097152 + quint64(regionLength), 2097152, PSI_FAT32)};
    f.engine.filesystemMask = FST_NTFS;
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 1);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    const QList<CDiskSpinBox *> entries{w.shown, w.length, w.before, w.after};
    for (CDiskSpinBox *entry : entries)
        QCOMPARE(entry->unitBox()->currentIndex(), unitIndex);

    // Any entry's unit choice holds for all four and for both blocks' captions.
    const int other = 1 - unitIndex;
    w.after->unitBox()->setCurrentIndex(other);
    for (CDiskSpinBox *entry : entries)
        QCOMPARE(entry->unitBox()->currentIndex(), other);
    const QString unitText = other == 0 ? " M  " : " G  ";
    CDiskWidget *regionBlock = w.barBlock(1);
    QVERIFY(regionBlock);
    QVERIFY2(w.block->sizeText().contains(unitText), qPrintable(w.block->sizeText()));
    QVERIFY2(regionBlock->sizeText().contains(unitText), qPrintable(regionBlock->sizeText()));
    // The kept sizes do not move with the unit.
    QCOMPARE(w.shown->diskSize(), regionLength);
    // Shown in GB with two decimals, 2097151 sectors read 1.00; a size recomputed from that text
    // would become 2097152.
    QCOMPARE(w.length->diskSize(), regionLength);
}

// Apply and Cancel both leave the dialog rejected; the value kept in CCommFunction, 2 or 0, is
// what tells them apart.
void TestCreatePartitionDlg::pendingLimit_data()
{
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("msgBoxResult");

    QTest::newRow("19 pending: queued") << 19 << QString() << int(QDialog::Accepted) << 0;
    QTest::newRow("20 pending, Apply") << 20 << "Apply" << int(QDialog::Rejected) << 2;
    QTest::newRow("20 pending, Cancel") << 20 << "Cancel" << int(QDialog::Rejected) << 0;
}

void TestCreatePartitionDlg::pendingLimit()
{
    QFETCH(int, pending);
    QFETCH(QString, answer);
    QFETCH(int, result);
    QFETCH(int, msgBoxResult);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    f.pend(pending);
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    ModalAnswerer answerer;
    if (!answer.isEmpty())
        answerer.answer(answer);
    dialog.accept();

    QCOMPARE(dialog.result(), result);
    // Apply does not queue the new partition either: with 20 pending the request is not made.
    QCOMPARE(f.calls("OpAddCreate").size(), answer.isEmpty() ? 1 : 0);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), msgBoxResult);
    if (answer.isEmpty()) {
        QVERIFY(answerer.seen().isEmpty());
    } else {
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).title, QString("Apply Operations"));
        QVERIFY(answerer.seen().at(0).texts.contains("Please apply the pending operations now!"));
        QVERIFY(answerer.seen().at(0).texts.contains(
            "For the best performance, pending operations should be no more than 20. Apply all pending operations now?"));
        QCOMPARE(answerer.seen().at(0).buttons, (QStringList{"Apply", "Cancel"}));
    }
}

// icon says whether the box is expected to carry a picture, which differs by error code.
void TestCreatePartitionDlg::failedQueueShowsTheReason_data()
{
    QTest::addColumn<int>("rc");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("icon");

    // The dialog stays open: the box says how to go on there, not how to leave.
    QTest::newRow("read failure") << int(VE_READ_DISK)
                                  << "Failed to create new partition due to read disk failure. Please click Close, "
                                     "change the new partition and click Create again."
                                  << true;
    QTest::newRow("invalid argument has no icon")
        << int(VE_EINVAL)
        << "Failed to create new partition due to invalid argument. Please click Close, change the new partition and "
           "click Create again."
        << false;
}

void TestCreatePartitionDlg::failedQueueShowsTheReason()
{
    QFETCH(int, rc);
    QFETCH(QString, detail);
    QFETCH(bool, icon);

    DialogFixture f;
    scriptDisk(f);
    f.engine.setResult("OpAddCreate", rc);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    // Shown without exec(), so the test keeps control and isVisible() can later tell that the
    // dialog stayed open.
    dialog.show();
    ModalAnswerer answerer;
    bool sawIcon = false;
    // The callback looks at the box while it is open; afterwards there is no box left to examine.
    answerer.answer("Close", [&sawIcon](QWidget *box) { sawIcon = boxHasPicture(box); });
    DialogFixtureLog log;
    dialog.accept();

    // Refused, the dialog stays open for a correction.
    QVERIFY(dialog.isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, QString("CErrorDialog"));
    QCOMPARE(answerer.seen().at(0).title, QString("Create Partition"));
    QCOMPARE(answerer.seen().at(0).texts, (QStringList{"Failed to create new partition!", detail}));
    QCOMPARE(answerer.seen().at(0).buttons, QStringList{"Close"});
    QCOMPARE(sawIcon, icon);
    QVERIFY(log.messages("WARN").contains("CCreatePartitionDlg::accept() Failed to OpAddCreate!"));
    QCOMPARE(f.engine.pendingCount(), size_t(0));
}

void TestCreatePartitionDlg::helpButtonsInWinPE_data()
{
    QTest::addColumn<int>("winPE");
    QTest::newRow("normal start") << 0;
    QTest::newRow("WinPE") << 1;
    QTest::newRow("any non-zero value") << 2;
}

// Two Help buttons are checked in one pass, so with WinPE off the page is opened twice.
void TestCreatePartitionDlg::helpButtonsInWinPE()
{
    QFETCH(int, winPE);
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    G_WinPEMode = winPE;
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    G_HelpUrl = "https://help.example/tessary";
    DialogFixtureUrlCatcher browser;
    for (const char *name : {"pushButtonHelp", "pushButtonHelp_2"}) {
        QPushButton *help = dialog.findChild<QPushButton *>(name);
        // isHidden() and not isVisible(): the dialog is not shown in this test, so isVisible()
        // would be false for either button.
        QCOMPARE(help->isHidden(), winPE != 0);
        if (winPE == 0)
            help->click();
    }
    // Help opens the page and leaves the dialog as it was.
    QCOMPARE(browser.urls, winPE == 0 ? (QList<QUrl>{QUrl(G_HelpUrl), QUrl(G_HelpUrl)}) : QList<QUrl>());
    QCOMPARE(dialog.result(), 0);
    QVERIFY(f.calls("OpAddCreate").isEmpty());
}

// One bar object serves both steps and is moved between their frames, so its parent changes while
// the pointer stays the same.
void TestCreatePartitionDlg::stepsCarryTheBar()
{
    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    auto *stack = dialog.findChild<QStackedWidget *>("CreateStackedWidget");
    auto *next = dialog.findChild<QPushButton *>("pushButtonNext");
    auto *ok = dialog.findChild<QPushButton *>("pushButtonOk");
    CDiskBar *bar = PlacementWidgets(&dialog).bar;
    QVERIFY(bar);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(bar->parentWidget(), dialog.findChild<QFrame *>("frameDiskBar"));
    QVERIFY(next->isDefault());

    next->click();
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(bar->parentWidget(), dialog.findChild<QFrame *>("frameDiskBar3"));
    // Qt hides a widget when its parent changes, so the bar has to be shown again after the move.
    // isVisibleTo() can tell even though the dialog itself is not shown.
    QVERIFY(bar->isVisibleTo(stack->widget(1)));
    // The default button follows the step, so Return goes to Create here and to Next on the first
    // step.
    QVERIFY(ok->isDefault());

    dialog.findChild<QPushButton *>("pushButtonPrev")->click();
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(bar->parentWidget(), dialog.findChild<QFrame *>("frameDiskBar"));
    QVERIFY(next->isDefault());
    QVERIFY(f.calls("OpAddCreate").isEmpty());

    dialog.findChild<QPushButton *>("pushButtonCancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(f.calls("OpAddCreate").isEmpty());
}

// Queue through the dialog, commit through the binding, read the image with Debian's tools.
void TestCreatePartitionDlg::createdPartitionLandsOnTheImage()
{
    ImageFixture disk;
    QVERIFY(disk.isValid());
    const QString image = disk.path();
    // A 32 MiB partition on a 256 MiB image, which leaves most of the image free.
    QVERIFY2(disk.make("start=2048, size=65536, type=6\n", 256ll << 20),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    CGetDiskInfo &binding = disk.binding;

    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    int region = -1;
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).PartitionType == PSI_Unallocated
            && (region < 0 || records.at(i).PartitionLength > records.at(region).PartitionLength))
            region = i;
    }
    QVERIFY(region >= 0);

    quint64 start = 0, length = 0;
    {
        DialogFixtureLog log;
        CCreatePartitionDlg dialog(&binding, 0, region);
        dialog.nextStep();
        combo(&dialog, "comboBoxfstype")->setCurrentText("FAT32");
        // On a combo that cannot be edited, setCurrentText() does nothing when the text is
        // missing, so the choice is checked before going on.
        QCOMPARE(combo(&dialog, "comboBoxfstype")->currentText(), QString("FAT32"));
        combo(&dialog, "comboBoxLogicalNumber")->setCurrentIndex(0);  // no letter
        combo(&dialog, "comboBoxLogical")->setCurrentText("Primary");
        QCOMPARE(combo(&dialog, "comboBoxLogical")->currentText(), QString("Primary"));
        dialog.findChild<QLineEdit *>("lineEditVolume")->setText("DATA");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The request is read from the dialog's log, as no fake engine records it here.
        start = loggedRequest(log, "StartOffSet");
        length = loggedRequest(log, "PartitionLenght");
    }
    QCOMPARE(binding.OpGetPendingCount(), 1);
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QString dump;
    QVERIFY(ImageFixture::run("sfdisk", {"--dump", image}, QByteArray(), &dump));
    // MBR types b and c both mean FAT32, and either is accepted.
    QVERIFY2(dump.contains(QRegularExpression(QString("start=\\s*%1, size=\\s*%2, type=(b|c)").arg(start).arg(length))),
             qPrintable(dump));
    QString probe;
    QVERIFY(ImageFixture::run("blkid", {"-p", "-o", "export", "-O", QString::number(start * 512), image}, QByteArray(),
                             &probe));
    QVERIFY2(probe.contains("TYPE=vfat"), qPrintable(probe));
    QVERIFY2(probe.contains("LABEL=DATA"), qPrintable(probe));
}

namespace {

// Selects what the entry shows and types text over it, key by key, as the user would.
void retype(QWidget *entry, const QString &text)
{
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    // Selecting first makes the first key replace the old text instead of being inserted into it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // One key at a time, so the entry handles each unfinished text on the way, such as "0." before
    // "0.15".
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// The position of the unallocated record of disk 0 that starts at start, -1 when none.
int freeRecordAt(CGetDiskInfo &binding, quint64 start)
{
    // The start sector identifies a record more firmly than a position, which depends on what else
    // the engine lists.
    const QVector<PartitionInfo> records = binding.getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).PartitionType == PSI_Unallocated && records.at(i).StartingOffset == start)
            return i;
    }
    return -1;
}

// Makes and loads an image with the partitions given; the position of its free record that
// starts at start, -1 when a step fails or there is none.
int loadWithFreeRecordAt(ImageFixture &disk, const QByteArray &partitions, qint64 bytes, quint64 start)
{
    // qVerify() is called directly because the QVERIFY macro contains a plain return, which does
    // not compile in a function returning int. The checks run left to right and stop at the first
    // failure.
    if (!QTest::qVerify(disk.isValid(), "disk.isValid()", "", __FILE__, __LINE__)
        || !QTest::qVerify(disk.make(partitions, bytes), "disk.make()", "", __FILE__, __LINE__)
        || !QTest::qVerify(disk.load(), "disk.load()", "", __FILE__, __LINE__))
        return -1;
    return freeRecordAt(disk.binding, start);
}

} // namespace

// Typing and dragging reach the same refill by different paths, so both are tried.
void TestCreatePartitionDlg::ntfsLabelSurvivesASizeChange_data()
{
    QTest::addColumn<bool>("drag");
    QTest::newRow("size typed") << false;
    QTest::newRow("end edge dragged") << true;
}

// The file-system list is refilled for every new size and passes through FAT16 on its way back
// to NTFS; the label typed for NTFS must come through whole, onto the volume.
void TestCreatePartitionDlg::ntfsLabelSurvivesASizeChange()
{
    QFETCH(bool, drag);
    // 20 characters: too long for FAT's limit of 11, within the 32 of NTFS, so a cut on the way
    // through FAT16 would show.
    const QString label = QStringLiteral("ProjectArchive2026xy");
    QCOMPARE(label.size(), 20);

    ImageFixture disk;
    // The first partition ends at 2048 + 8192 = 10240, where the free region begins.
    const int region = loadWithFreeRecordAt(disk, "start=2048, size=8192, type=6\n", 64ll << 20, 10240);
    QVERIFY(region >= 0);

    quint64 start = 0;
    {
        DialogFixtureLog log;
        CCreatePartitionDlg dialog(&disk.binding, 0, region);
        showActive(&dialog);
        const PlacementWidgets w(&dialog);
        QVERIFY(w.found());
        CDiskWidget *regionBlock = w.barBlock(region);
        QVERIFY(regionBlock);
        const qint64 before = regionBlock->getLength();
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);
        QCOMPARE(combo(&dialog, "comboBoxfstype")->currentText(), QString("NTFS"));
        // The label is at risk just when the list really holds FAT16, so this is checked first.
        QVERIFY(comboItems(combo(&dialog, "comboBoxfstype")).contains("FAT16"));
        auto *edit = dialog.findChild<QLineEdit *>("lineEditVolume");
        retype(edit, label);
        QCOMPARE(edit->text(), label);

        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonPrev"), Qt::LeftButton);
        if (drag) {
            w.dragLengthEdge(150);
        } else {
            // The region is under 1 GiB, so the entry counts in MB and 40 means 81920 sectors.
            retype(w.length, QStringLiteral("40"));
        }
        // Without a real change of size there would be no refill, and the test would prove
        // nothing.
        QVERIFY2(regionBlock->getLength() < before, qPrintable(QString::number(regionBlock->getLength())));
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);

        QCOMPARE(combo(&dialog, "comboBoxfstype")->currentText(), QString("NTFS"));
        QCOMPARE(edit->text(), label);
        QCOMPARE(edit->maxLength(), 32);
        combo(&dialog, "comboBoxLogical")->setCurrentText("Primary");
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOk"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        start = loggedRequest(log, "StartOffSet");
    }
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QString probe;
    QVERIFY(ImageFixture::run("blkid", {"-p", "-o", "export", "-O", QString::number(start * 512), disk.path()},
                             QByteArray(), &probe));
    QVERIFY2(probe.contains("TYPE=ntfs"), qPrintable(probe));
    // Split into lines and compared whole: a plain search would also accept a longer label that
    // starts the same way.
    QVERIFY2(probe.split('\n').contains("LABEL=" + label), qPrintable(probe));
}

// The size entry shows its minimum rounded down to 7.84 MB; typed back with no space after the
// partition, it must still give a request that ends inside the free region.
void TestCreatePartitionDlg::smallestTypedSizeFitsTheRegion()
{
    ImageFixture disk;
    // A free region of 40000 sectors between two partitions.
    const int region =
        loadWithFreeRecordAt(disk, "start=2048, size=8192, type=6\nstart=50240, size=8192, type=6\n", 64ll << 20, 10240);
    QVERIFY(region >= 0);
    const quint64 regionEnd = 50240;

    quint64 start = 0, length = 0;
    {
        DialogFixtureLog log;
        CCreatePartitionDlg dialog(&disk.binding, 0, region);
        showActive(&dialog);
        const PlacementWidgets w(&dialog);
        QVERIFY(w.found());
        CDiskWidget *regionBlock = w.barBlock(region);
        QVERIFY(regionBlock);
        QCOMPARE(w.length->minimum(), 7.84);
        retype(w.length, QStringLiteral("7.84"));
        // 7.84 MB would be 16056 sectors, fewer than a cylinder; the entry has to give the exact
        // minimum, 16065.
        QCOMPARE(regionBlock->getLength(), kCylinder);
        // Moves the partition to the end of the region, to 50240 - 16065 = 34175, where a length
        // too large by one sector would already overrun.
        retype(w.after, QStringLiteral("0"));
        QCOMPARE(w.after->diskSize(), qint64(0));
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);
        combo(&dialog, "comboBoxfstype")->setCurrentText("FAT16");
        combo(&dialog, "comboBoxLogical")->setCurrentText("Primary");
        ModalAnswerer answerer;
        // If the engine refused, the box would be closed and reported below instead of blocking
        // the test.
        answerer.answer("Close");
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOk"), Qt::LeftButton);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(" | ")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        start = loggedRequest(log, "StartOffSet");
        length = loggedRequest(log, "PartitionLenght");
    }
    // No gap and no overrun: the request ends exactly where the next partition begins.
    QCOMPARE(start + length, regionEnd);
    QCOMPARE(length, quint64(kCylinder));
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QString dump;
    QVERIFY(ImageFixture::run("sfdisk", {"--dump", disk.path()}, QByteArray(), &dump));
    QVERIFY2(dump.contains(QRegularExpression(QString("start=\\s*%1, size=\\s*%2, type=6").arg(start).arg(kCylinder))),
             qPrintable(dump));
}

namespace {

// 256 MiB: a FAT16, primary free space, an empty extended partition, primary free space. The
// engine lists each gap as one free record, so the free records beside the extended
// partition's logical space are primary ones.
const char kExtendedDisk[] = "start=2048, size=65536, type=6\nstart=100000, size=300000, type=5\n";

} // namespace

// typed is a flat list of pairs, holder and text, worked through in order; made is the expected
// table entry, without its type.
void TestCreatePartitionDlg::createStaysOnItsSideOfTheExtendedEdge_data()
{
    QTest::addColumn<quint64>("regionStart");
    QTest::addColumn<QStringList>("typed");  // entry holder, text ("max": the most it takes), ...
    QTest::addColumn<QString>("made");        // the new entry as "sfdisk --dump" shows it

    // The new partition starts 63 sectors into the extended one, and 300000 - 63 = 299937 is the
    // remaining length.
    QTest::newRow("logical space, no space after it")
        << quint64(100000) << QStringList{"afterUnusedLabel", "0"} << "start=100063, size=299937";
    // 30 MB * 2048 = 61440 sectors, starting at 400000, where the extended partition ends.
    QTest::newRow("primary space after it, smaller, no space before it")
        << quint64(400000) << QStringList{"afterLabel", "30", "beforeUnusedLabel", "0"} << "start=400000, size=61440";
    // The gap is 100000 - 67584 = 32416 sectors or 15.828 MB. Two decimals cannot express that
    // exactly, yet the largest value offered must fill the gap to the sector.
    QTest::newRow("primary space before it, the largest size offered")
        << quint64(67584) << QStringList{"afterLabel", "max"} << "start=67584, size=32416";
}

// The free record beside the chosen one is free space of the other class; sizing into it is
// what the engine refuses. The entries keep the new partition on its own side, Create queues
// without a refusal, and the image shows the partition there, the extended partition as it was.
void TestCreatePartitionDlg::createStaysOnItsSideOfTheExtendedEdge()
{
    QFETCH(quint64, regionStart);
    QFETCH(QStringList, typed);
    QFETCH(QString, made);

    ImageFixture disk;
    const int region = loadWithFreeRecordAt(disk, kExtendedDisk, 256ll << 20, regionStart);
    QVERIFY(region >= 0);
    {
        CCreatePartitionDlg dialog(&disk.binding, 0, region);
        showActive(&dialog);
        // Steps through the pairs; the order counts, because each size typed changes the room for
        // the next.
        for (int i = 0; i + 1 < typed.size(); i += 2) {
            CDiskSpinBox *entry = entryIn(&dialog, typed.at(i));
            QVERIFY(entry);
            const QString text =
                typed.at(i + 1) == "max" ? QString::number(entry->maximum(), 'f', 2) : typed.at(i + 1);
            retype(entry, text);
            // The entry must take the number as typed and not replace it with a limit.
            QCOMPARE(entry->value(), text.toDouble());
        }
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);
        ModalAnswerer answerer;
        answerer.answer("Close");
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOk"), Qt::LeftButton);
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(" | ")));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    const QStringList entries = disk.sfdiskPartitions();
    QVERIFY2(entries.contains("start=100000 size=300000 type=5"), qPrintable(entries.join('\n')));
    // made is written with a comma, the list without one, hence the removal. The type may be one
    // of four, as the preselected file system is kept, and exactly one entry has to match.
    QVERIFY2(entries.filter(QRegularExpression("^" + QString(made).remove(',') + " type=(6|7|b|c)$")).size() == 1,
             qPrintable(entries.join('\n')));
    // sfdisk checks the finished table for itself, for example for overlapping partitions.
    QVERIFY(ImageFixture::run("sfdisk", {"--verify", disk.path()}));
}

// A label FAT cannot hold is refused when queued: the box says why, and the dialog stays open
// with the size, the file system, the letter and the label as the user left them, so that only
// the label needs correcting.
void TestCreatePartitionDlg::refusedCreateKeepsEveryChoice()
{
    ImageFixture disk;
    const int region = loadWithFreeRecordAt(disk, "start=2048, size=8192, type=6\n", 64ll << 20, 10240);
    QVERIFY(region >= 0);

    quint64 start = 0;
    {
        DialogFixtureLog log;
        CCreatePartitionDlg dialog(&disk.binding, 0, region);
        showActive(&dialog);
        const PlacementWidgets w(&dialog);
        QVERIFY(w.found());
        retype(w.length, QStringLiteral("40"));
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);
        combo(&dialog, "comboBoxfstype")->setCurrentText("FAT32");
        combo(&dialog, "comboBoxLogical")->setCurrentText("Primary");  // "Logical" comes first
        // Index 0 is "None", so this picks the second free letter, and keeping it cannot be
        // confused with a fresh preselection of the first.
        combo(&dialog, "comboBoxLogicalNumber")->setCurrentIndex(2);
        const QString letter = combo(&dialog, "comboBoxLogicalNumber")->currentText();
        auto *edit = dialog.findChild<QLineEdit *>("lineEditVolume");
        // The dot is what the engine refuses in this label; without it, the same request is
        // accepted further down.
        retype(edit, QStringLiteral("MY.DATA"));
        QCOMPARE(edit->text(), QString("MY.DATA"));

        ModalAnswerer answerer;
        answerer.answer("Close");
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOk"), Qt::LeftButton);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).texts,
                 (QStringList{"Failed to create new partition!",
                              "Failed to create new partition due to illegal byte sequence. Please click Close, change "
                              "the new partition and click Create again."}));
        QVERIFY(log.messages("WARN").contains("CCreatePartitionDlg::accept() Failed to OpAddCreate!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(disk.binding.OpGetPendingCount(), 0);
        QCOMPARE(dialog.findChild<QStackedWidget *>("CreateStackedWidget")->currentIndex(), 1);
        QCOMPARE(combo(&dialog, "comboBoxfstype")->currentText(), QString("FAT32"));
        QCOMPARE(combo(&dialog, "comboBoxLogical")->currentText(), QString("Primary"));
        QCOMPARE(combo(&dialog, "comboBoxLogicalNumber")->currentText(), letter);
        QCOMPARE(edit->text(), QString("MY.DATA"));
        QCOMPARE(w.length->diskSize(), qint64(40 * 2048));

        // The error box had taken the activation, so the dialog needs it back before keys can be
        // typed.
        showActive(&dialog);
        retype(edit, QStringLiteral("MYDATA"));
        QCOMPARE(edit->text(), QString("MYDATA"));
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonOk"), Qt::LeftButton);
        // Still the one box from the first attempt: the second is accepted without a word.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // Create was logged twice; loggedRequest() takes the later line, that of the accepted
        // request.
        start = loggedRequest(log, "StartOffSet");
    }
    QCOMPARE(disk.commit(), 0);
    disk.unload();

    QVERIFY2(disk.sfdiskPartitions().contains(QString("start=%1 size=%2 type=b").arg(start).arg(40 * 2048)),
             qPrintable(disk.sfdiskPartitions().join('\n')));
    QCOMPARE(disk.blkidValue(start, "TYPE"), QString("vfat"));
    QCOMPARE(disk.blkidValue(start, "LABEL"), QString("MYDATA"));
    QVERIFY(disk.fatIsClean(start, 40 * 2048));
}

// before and after add up to 1572864 in both rows, the room left by the 1 GB partition.
void TestCreatePartitionDlg::typedSpaceKeepsItsKeys_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("after");

    // Region 2: 1.75 GB = 0.5 GB free before + 1 GB + 0.25 GB free after.
    QTest::newRow("space before") << "beforeUnusedLabel" << "0.15" << qint64(314572) << qint64(1258292);
    // 0.05 * 2097152 = 104857.6 is cut to 104857, and the rest of 1572864, that is 1468007, goes
    // before.
    QTest::newRow("space after") << "afterUnusedLabel" << "0.05" << qint64(1468007) << qint64(104857);
}

// A space typed key by key: the entry keeps what is typed ("0.15" passes through "0" on its
// way), and the other entry and the blocks follow it.
void TestCreatePartitionDlg::typedSpaceKeepsItsKeys()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(qint64, before);
    QFETCH(qint64, after);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    showActive(&dialog);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    CDiskSpinBox *box = entryIn(&dialog, entry);
    QVERIFY(box);
    retype(box, text);
    // Compared before the entry loses the focus: while typing, the text must not be reformatted or
    // cut.
    QCOMPARE(box->cleanText(), text);
    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.after->diskSize(), after);
    QCOMPARE(w.block->getStart(), 2097152 + before);
    QCOMPARE(w.block->getLength(), qint64(2097152));
}

// key is how the user finishes; shown is the text the entry must then hold. The space after is not
// listed, as it is 3670016 less the other two.
void TestCreatePartitionDlg::typedPastALimitEndsAtIt_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");  // "Tab", "Return" or "Next"
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<qint64>("length");

    // Region 2: 1.75 GB = 0.5 GB free before + 1 GB + 0.25 GB free after. The size may go from
    // one cylinder (shown as 0.01) to 1.75, either space up to the 0.75 the size leaves.
    QTest::newRow("size 9.5, Tab") << "afterLabel" << "9.5" << "Tab" << "1.75" << qint64(0) << qint64(3670016);
    QTest::newRow("size 99999, Return") << "afterLabel" << "99999" << "Return" << "1.75" << qint64(0)
                                        << qint64(3670016);
    QTest::newRow("size 150.5, Next") << "afterLabel" << "150.5" << "Next" << "1.75" << qint64(0) << qint64(3670016);
    // 16065 sectors are 0.0077 GB, which is shown as 0.01, while the exact minimum is what the
    // partition takes.
    QTest::newRow("size 0, Tab") << "afterLabel" << "0" << "Tab" << "0.01" << qint64(1048576) << kCylinder;
    // Within the limits the number stays and is just written with two decimals; the start moves
    // left as there is too little room after.
    QTest::newRow("size in range, Return") << "afterLabel" << "1.5" << "Return" << "1.50" << qint64(524288)
                                           << qint64(3145728);
    QTest::newRow("space before 9.5, Tab") << "beforeUnusedLabel" << "9.5" << "Tab" << "0.75" << qint64(1572864)
                                           << qint64(2097152);
    // The space after stops at 0.75, which uses up the room and leaves 0 before.
    QTest::newRow("space after 5, Next") << "afterUnusedLabel" << "5" << "Next" << "0.75" << qint64(0)
                                         << qint64(2097152);
    // A typed minus is kept as text at first and ends at the lower limit, 0.
    QTest::newRow("space before -1, Return") << "beforeUnusedLabel" << "-1" << "Return" << "0.00" << qint64(0)
                                             << qint64(2097152);
}

// Typed key by key past an entry's limit, the entry keeps every key; when the user is done it
// holds the limit, and the partition takes it: never a number made of the keys left over.
void TestCreatePartitionDlg::typedPastALimitEndsAtIt()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(qint64, before);
    QFETCH(qint64, length);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    CCreatePartitionDlg dialog(f.binding.get(), 0, 2);
    showActive(&dialog);
    const PlacementWidgets w(&dialog);
    QVERIFY(w.found());
    CDiskSpinBox *box = entryIn(&dialog, entry);
    QVERIFY(box);
    retype(box, text);
    // Out of range, but not corrected yet: dropping the 9 of "9.5" while typing would leave ".5",
    // a number within the limits.
    QCOMPARE(box->cleanText(), text);

    // Both watch for side effects: finishing the entry must not press a Help button or open a
    // message box.
    DialogFixtureUrlCatcher browser;
    ModalAnswerer boxes;
    // Next is clicked while the entry still holds unfinished text, so the number has to be settled
    // by the time the step has changed.
    if (key == "Next")
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButtonNext"), Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), key == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
    QCOMPARE(browser.urls, QList<QUrl>());
    QVERIFY2(boxes.seen().isEmpty(), qPrintable(boxes.seen().value(0).title));
    QCOMPARE(box->cleanText(), shown);
    QCOMPARE(w.before->diskSize(), before);
    QCOMPARE(w.length->diskSize(), length);
    QCOMPARE(w.after->diskSize(), 3670016 - before - length);
    QCOMPARE(w.block->getStart(), 2097152 + before);
    QCOMPARE(w.block->getLength(), length);
    // Return presses the default button, Next: on to the format step.
    QCOMPARE(dialog.findChild<QStackedWidget *>("CreateStackedWidget")->currentIndex(), key == "Tab" ? 0 : 1);
}

// Q_OBJECT is used in a .cpp file, so the generated .moc file must be included after the class.
TESSARY_TEST_CLASS(TestCreatePartitionDlg)
#include "TestCreatePartitionDlg.moc"
