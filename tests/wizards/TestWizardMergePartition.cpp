/*
 * Drives the merge wizard through its own buttons and checks its window setup, page flow, fixed
 * texts and ways of closing. Tests that click first turn modality off and show the wizard, because
 * a QWizard has no current page until it is shown. A fake engine is loaded just for the OK test,
 * which compares the engine's log before and after the click. The remaining tests look at single
 * pages of a wizard that is never shown.
 */
#include "../widgets/EngineFixture.h"
#include "CWizardMergePartition.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "selectPartitionMergeWizard.h"

#include <QAbstractButton>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>
#include <QtTest>

namespace {

// Walks forward by clicking Next and returns at once if the wizard is already at or past id. The
// wizard must have been shown, since currentId() is -1 before that, and each page on the way must
// let Next through or the loop does not end.
void toPage(QWizard &wizard, int id)
{
    while (wizard.currentId() < id)
        wizard.button(QWizard::NextButton)->click();
}

} // namespace

class TestWizardMergePartition : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and data row, even when a check returned early,
    // so the flag set in windowAndPages() cannot leak.
    void cleanup() { G_WinPEMode = 0; }

    void windowAndPages();
    void okOnlyMovesToTheProgressPage();
    void folderPageShowsFixedSamples();
    void choiceSlotChangesNoField();
    void closesAtOnce_data();
    void closesAtOnce();
};

void TestWizardMergePartition::windowAndPages()
{
    G_WinPEMode = 1;  // the merge wizard does not look at it
    CWizardMergePartition wizard(0, 0);
    QCOMPARE(wizard.windowTitle(), QString("Merge Partition Wizard"));
    QCOMPARE(wizard.size(), QSize(633, 449));
    QCOMPARE(wizard.minimumSize(), wizard.maximumSize());
    QVERIFY(wizard.isModal());
    QVERIFY(!wizard.parentWidget());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
    QCOMPARE(wizard.page(0)->title(), QString("欢迎使用合并分区向导"));
    QCOMPARE(wizard.page(1)->subTitle(), QString("你想要合并哪个分区到另一个分区中去？"));
    // An untouched QWizard supplies the default captions, so the comparison holds under whatever
    // style and language the test runs in.
    QWizard plain;
    QCOMPARE(wizard.buttonText(QWizard::BackButton), plain.buttonText(QWizard::BackButton));
    QCOMPARE(wizard.buttonText(QWizard::HelpButton), plain.buttonText(QWizard::HelpButton));

    // Qt ignores a change of modality on a visible window, so this comes before show().
    wizard.setModal(false);
    wizard.show();
    QVERIFY(wizard.button(QWizard::HelpButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    wizard.button(QWizard::NextButton)->click();
    QVERIFY(wizard.button(QWizard::BackButton)->isVisible());
}

void TestWizardMergePartition::okOnlyMovesToTheProgressPage()
{
    EngineFixture f;
    // The second record starts at 4000063 = 63 + 4000000, right behind the first, which gives a
    // merge two neighbours to work on.
    f.engine.addDisk(0, 8ull << 30).records = {FakeEngine::record(0, 1, 63, 4000000, PSI_NTFS, 'C'),
                                               FakeEngine::record(0, 2, 4000063, 4000000, PSI_NTFS, 'D')};
    QVERIFY(f.load());
    // Taken after load(), so that calls made while loading do not count against the wizard.
    const size_t callsBefore = f.engine.callLog().size();

    CWizardMergePartition wizard(0, 0);
    wizard.setModal(false);
    wizard.show();
    toPage(wizard, 4);
    QCOMPARE(wizard.button(QWizard::NextButton)->text(), QString("OK"));
    wizard.button(QWizard::NextButton)->click();
    QCOMPARE(wizard.currentId(), 5);
    QVERIFY(!wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    QVERIFY(!wizard.button(QWizard::FinishButton)->isVisible());
    const QList<QProgressBar *> bars = wizard.page(5)->findChildren<QProgressBar *>();
    QCOMPARE(bars.size(), 2);
    QCOMPARE(bars.at(0)->value(), -1);  // never set
    QCOMPARE(bars.at(1)->value(), 0);
    // Together these two checks rule out both a direct engine call and an operation left in the
    // queue.
    QCOMPARE(f.engine.callLog().size(), callsBefore);
    QCOMPARE(f.engine.pendingCount(), size_t(0));
}

void TestWizardMergePartition::folderPageShowsFixedSamples()
{
    CWizardMergePartition wizard(0, 0);
    QWizardPage *page = wizard.page(3);
    auto *tree = page->findChild<QTreeView *>();
    QVERIFY(tree);
    QVERIFY(tree->isHeaderHidden());
    // What the tree lists is TestWizardFolderPages' business.
    QAbstractItemModel *model = tree->model();
    QVERIFY(model);
    QVERIFY(!tree->isColumnHidden(1));
    // Starts at 2 because column 1 was just checked to be visible; the model's own count sets the
    // end.
    for (int column = 2; column < model->columnCount(); ++column)
        QVERIFY(tree->isColumnHidden(column));
    QStringList texts;
    for (QLabel *label : page->findChildren<QLabel *>())
        texts << label->text();
    for (const char *sample : {"Data", "File Folder", "Free Space: 10G", "Total Size: 200G"})
        QVERIFY2(texts.contains(sample), sample);
}

void TestWizardMergePartition::choiceSlotChangesNoField()
{
    CWizardMergePartition wizard(0, 0);
    auto *page = static_cast<selectPartitionMergeWizard *>(wizard.page(1));
    page->getSelectPartition(2);
    // QWizard returns an invalid QVariant for a field that no page has registered.
    QVERIFY(!wizard.field("partitionNum").isValid());
}

void TestWizardMergePartition::closesAtOnce_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel on the welcome page") << 0 << false;
    QTest::newRow("cancel on the folder page") << 3 << false;
    QTest::newRow("cancel on the progress page") << 5 << false;
    QTest::newRow("escape on the progress page") << 5 << true;
}

void TestWizardMergePartition::closesAtOnce()
{
    QFETCH(int, page);
    QFETCH(bool, escape);
    CWizardMergePartition wizard(0, 0);
    wizard.setModal(false);
    wizard.show();
    toPage(wizard, page);
    // Help must neither change the page nor close the wizard before the real close is tried.
    wizard.button(QWizard::HelpButton)->click();
    QCOMPARE(wizard.currentId(), page);
    ModalAnswerer answerer;
    answerer.answer("Exit");  // would answer an exit question; none may come
    if (escape)
        QTest::keyClick(&wizard, Qt::Key_Escape);
    else
        wizard.button(QWizard::CancelButton)->click();
    QVERIFY(!wizard.isVisible());
    QCOMPARE(wizard.result(), int(QDialog::Rejected));
    // The queued answer is still there, which proves that no question box came up to use it.
    QCOMPARE(answerer.pendingAnswers(), 1);
}

TESSARY_TEST_CLASS(TestWizardMergePartition)
#include "TestWizardMergePartition.moc"
