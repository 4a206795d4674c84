/*
 * Drives the split partition wizard by clicking its own buttons and setting its controls, then
 * compares window properties, summary text, registered fields and the way it closes. The helpers
 * walk forward to a page and read controls by object name, so the tests depend on the page ids 0
 * to 6 and on those names. Each test builds a fresh wizard; the one global touched directly,
 * G_WinPEMode, is put back by cleanup. The closing test also loads a fake engine, whose call log
 * shows whether the wizard reached for the disk.
 */
#include "WizardSteps.h"
#include "../widgets/EngineFixture.h"
#include "CWizardSplitPartition.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "confirmSplitWizard.h"
#include "partitionTypeSplitWizard.h"
#include "selectPartitionSplitWizard.h"
#include "setAllocSplitWizard.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QtTest>

namespace {

// Goes forward only, one Next click per page; a wizard already at or past id stays where it is.
// Show the wizard first, since it has no current page before that. A page that refused Next would
// keep the loop running forever.
void toPage(QWizard &wizard, int id)
{
    while (wizard.currentId() < id)
        wizard.button(QWizard::NextButton)->click();
}

QStringList summaryLines(CWizardSplitPartition &wizard)
{
    // Splitting keeps empty parts, so a stray blank or trailing line would show up in the exact
    // comparisons.
    return named<QTextEdit>(wizard.page(5), "summary")->toPlainText().split(QLatin1Char('\n'));
}

partitionTypeSplitWizard *typePage(CWizardSplitPartition &wizard)
{
    // The cast is unchecked and relies on page 4 being of this type. The wizard keeps the same
    // page object while it lives, so the pointer stays good across page changes.
    return static_cast<partitionTypeSplitWizard *>(wizard.page(4));
}

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for its namesake, which
// then runs once per row.
class TestWizardSplitPartition : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row, even a failed one, so the 1 set in windowAndPages
    // cannot leak into the next test.
    void cleanup() { G_WinPEMode = 0; }

    void windowAndPages();
    void summary_data();
    void summary();
    void summaryAppendsOnEveryVisit();
    void allocationBoxes();
    void fieldsKeepTheirIndexesAcrossPageChanges();
    void choiceSlotChangesNoField();
    void closesAtOnceAndTouchesNoDisk_data();
    void closesAtOnceAndTouchesNoDisk();
};

void TestWizardSplitPartition::windowAndPages()
{
    G_WinPEMode = 1;  // the split wizard does not look at it
    CWizardSplitPartition wizard;
    QCOMPARE(wizard.windowTitle(), QString("Split Partition Wizard"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    // Equal limits mean the user cannot resize the window.
    QCOMPARE(wizard.minimumSize(), wizard.maximumSize());
    // Has to be read before setModal(false) further down changes it.
    QVERIFY(wizard.isModal());
    QVERIFY(!wizard.parentWidget());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(wizard.page(0)->title(), QString("欢迎使用分割分区向导"));
    QCOMPARE(wizard.page(6)->title(), QString("Splitting Partition..."));
    // No button text of its own: the toolkit's captions.
    QWizard plain;
    // Comparing with a plain QWizard keeps the check independent of the toolkit's style and
    // language.
    QCOMPARE(wizard.buttonText(QWizard::NextButton), plain.buttonText(QWizard::NextButton));
    QCOMPARE(wizard.buttonText(QWizard::HelpButton), plain.buttonText(QWizard::HelpButton));

    wizard.setModal(false);
    wizard.show();
    QVERIFY(wizard.button(QWizard::HelpButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    toPage(wizard, 5);
    QCOMPARE(wizard.button(QWizard::NextButton)->text(), QString("OK"));
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 6);
    QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CancelButton)->isVisible());
}

// The kind column holds the box's item text, which is not the word the summary prints: "Logial"
// comes out as "Logical" and "Master" as "Marster".
void TestWizardSplitPartition::summary_data()
{
    QTest::addColumn<QString>("fileType");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("volume");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("defaults") << "NTFS" << "C" << "Logial" << "New Volume" << 0
                              << QStringList{"Partition Type: Logical", "Split Disk: disk0", "Partition Size: 0MB",
                                             "Driver Num: C:", "Volume: New Volume", "File Type: NTFS"};
    QTest::newRow("master, E, FAT32") << "FAT32" << "E" << "Master" << "Data" << 700
                                      << QStringList{"Partition Type: Marster", "Split Disk: disk0",
                                                     "Partition Size: 700MB", "Driver Num: E:", "Volume: Data",
                                                     "File Type: FAT32"};
    // 1234 is the top of the size box's range, and an empty label still leaves the space after
    // "Volume:".
    QTest::newRow("last letter, empty label") << "NTFS" << "G" << "Logial" << "" << 1234
                                              << QStringList{"Partition Type: Logical", "Split Disk: disk0",
                                                             "Partition Size: 1234MB", "Driver Num: G:", "Volume: ",
                                                             "File Type: NTFS"};
}

void TestWizardSplitPartition::summary()
{
    QFETCH(QString, fileType);
    QFETCH(QString, letter);
    QFETCH(QString, kind);
    QFETCH(QString, volume);
    QFETCH(int, size);
    QFETCH(QStringList, lines);
    CWizardSplitPartition wizard;
    wizard.show();
    toPage(wizard, 3);
    named<QSpinBox>(wizard.page(3), "resizeASpinBox")->setValue(size);
    toPage(wizard, 4);
    partitionTypeSplitWizard *page = typePage(wizard);
    named<QComboBox>(page, "fileType")->setCurrentText(fileType);
    named<QComboBox>(page, "dirverNun")->setCurrentText(letter);
    named<QComboBox>(page, "logicPar")->setCurrentText(kind);
    named<QLineEdit>(page, "volume")->setText(volume);
    // The summary is written on the way to page 5, so every box must be set before this step.
    toPage(wizard, 5);
    QCOMPARE(summaryLines(wizard), lines);
}

void TestWizardSplitPartition::summaryAppendsOnEveryVisit()
{
    CWizardSplitPartition wizard;
    wizard.show();
    toPage(wizard, 5);
    wizard.button(QWizard::BackButton)->click();
    named<QComboBox>(typePage(wizard), "dirverNun")->setCurrentText("D");
    wizard.button(QWizard::NextButton)->click();
    const QStringList lines = summaryLines(wizard);
    // Six lines per visit, two visits. The first visit's letter stays at index 3 and the second's
    // lands at 3 + 6 = 9.
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.at(3), QString("Driver Num: C:"));
    QCOMPARE(lines.at(9), QString("Driver Num: D:"));
}

void TestWizardSplitPartition::allocationBoxes()
{
    CWizardSplitPartition wizard;
    QSpinBox *split = named<QSpinBox>(wizard.page(3), "resizeBSpinBox");
    QSpinBox *added = named<QSpinBox>(wizard.page(3), "resizeASpinBox");
    QCOMPARE(split->value(), 1234);
    QVERIFY(!split->isEnabled());
    QVERIFY(added->isEnabled());
    added->setValue(5000);
    // The box clamps instead of refusing: 5000 becomes 1234, the value of the disabled box, and -1
    // becomes 0.
    QCOMPARE(added->value(), 1234);
    added->setValue(-1);
    QCOMPARE(added->value(), 0);
    QCOMPARE(wizard.field("resizeBSpinBox").toInt(), 1234);
}

void TestWizardSplitPartition::fieldsKeepTheirIndexesAcrossPageChanges()
{
    CWizardSplitPartition wizard;
    wizard.show();
    toPage(wizard, 4);
    partitionTypeSplitWizard *page = typePage(wizard);
    named<QComboBox>(page, "dirverNun")->setCurrentIndex(2);
    named<QLineEdit>(page, "volume")->setText("Music");
    // Every page change writes the boxes' texts into the fields: none of them is a number.
    wizard.button(QWizard::NextButton)->click();
    wizard.button(QWizard::BackButton)->click();
    // These fields hold a box's index. A text such as "D" does not convert to an int, so writing
    // it leaves index 2 alone; a numeric text would convert and move the selection.
    QCOMPARE(named<QComboBox>(page, "dirverNun")->currentIndex(), 2);
    QCOMPARE(wizard.field("dirverNun").toInt(), 2);
    QCOMPARE(wizard.field("fileType").toInt(), 0);
    QCOMPARE(wizard.field("cluster").toInt(), 0);
    QCOMPARE(wizard.field("volume").toString(), QString("Music"));
}

void TestWizardSplitPartition::choiceSlotChangesNoField()
{
    CWizardSplitPartition wizard;
    auto *page = static_cast<selectPartitionSplitWizard *>(wizard.page(1));
    page->getSelectPartition(3);
    // QWizard returns an invalid QVariant for a name that no page registered, which is different
    // from a field holding 0.
    QVERIFY(!wizard.field("partitionNum").isValid());
    QCOMPARE(wizard.field("resizeASpinBox").toInt(), 0);
}

void TestWizardSplitPartition::closesAtOnceAndTouchesNoDisk_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel on the welcome page") << 0 << false;
    QTest::newRow("cancel on the format page") << 4 << false;
    QTest::newRow("cancel on the progress page") << 6 << false;
    QTest::newRow("escape on the confirmation page") << 5 << true;
}

// The row for page 6 passes the OK step as well, so even reaching the progress page must add no
// engine call.
void TestWizardSplitPartition::closesAtOnceAndTouchesNoDisk()
{
    QFETCH(int, page);
    QFETCH(bool, escape);
    EngineFixture f;
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 4000000, PSI_NTFS, 'C')};
    QVERIFY(f.load());
    // Counted after load, so that calls made while loading are not blamed on the wizard.
    const size_t callsBefore = f.engine.callLog().size();

    CWizardSplitPartition wizard;
    wizard.setModal(false);
    wizard.show();
    toPage(wizard, page);
    wizard.button(QWizard::HelpButton)->click();
    QCOMPARE(wizard.currentId(), page);
    ModalAnswerer answerer;
    answerer.answer("Exit");  // would answer an exit question; none may come
    if (escape)
        QTest::keyClick(&wizard, Qt::Key_Escape);
    else
        wizard.button(QWizard::CancelButton)->click();
    // Checked without waiting: the wizard must be hidden by the time the click or key press
    // returns.
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    // The single queued answer is still unused, which shows that no box came up to take it.
    QCOMPARE(answerer.pendingAnswers(), 1);
    QCOMPARE(f.engine.callLog().size(), callsBefore);
    QCOMPARE(f.engine.pendingCount(), size_t(0));
}

TESSARY_TEST_CLASS(TestWizardSplitPartition)
#include "TestWizardSplitPartition.moc"
