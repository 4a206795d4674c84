#include "CCommFunction.h"
#include "CMainWindow.h"
#include "CWizardDeletePartition.h"
#include "CWizardModeDialog.h"
#include "CWizardThread.h"
#include "CWindowOpener.h"
#include "CDiskLayoutMain.h"
#include "smashDataWizard.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "Globals.h"
#include "ImageFixture.h"
#include "WizardSteps.h"
#include "../dialogs/WindowChild.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

// The roads that run through the restart question, the exit question and wizard mode, on the
// engine library the program ships. Disk 0 of the image: two FAT16 partitions made by Debian's
// tools; the first is marked in use, so whatever touches it waits for the boot-time mode.
class TestWizardRoads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void inUsePartitionGoesThroughTheRestartQuestion_data();
    void inUsePartitionGoesThroughTheRestartQuestion();
    void applysRestartIsNotTheWizardsAnswer();
    void wizardModeRoadKeepsTheExitQuestion();
    void restartCancelledOnTheWayLeavesNoFollowUp();
    void stoppedShredShowsTheDiskAsItIs();

private:
    static constexpr quint64 kInUse = 2048;
    static constexpr quint64 kData = 43008;
    static constexpr quint64 kSectors = 40960;

    int recordAt(quint64 start) const;
    int partNumAt(quint64 start) const;
    QByteArray digest() const;
    bool pickAndDelete(CWizardDeletePartition &wizard, quint64 start) const;
    static bool answeredWith(const ModalAnswerer &answerer, const QString &text);

    ImageFixture m_image;
    CMainWindow *m_window = nullptr;
};

void TestWizardRoads::initTestCase()
{
    QVERIFY2(m_image.make("start=2048, size=40960, type=6\nstart=43008, size=40960, type=6\n", 64ll << 20),
             "sfdisk is part of the build's packages");
    QVERIFY(m_image.makeFat16(kInUse, kSectors, QStringLiteral("SYSTEM")));
    QVERIFY(m_image.makeFat16(kData, kSectors, QStringLiteral("DATA")));
    QVERIFY(m_image.writeSidecar({QStringLiteral("inuse 2048")}));
    QVERIFY(m_image.load());
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/QtStartUp.ini"));
    // One main window per process; it hears this binding's queue changes.
    m_window = CMainWindow::instance();
    m_window->resize(1024, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestWizardRoads::cleanup()
{
    if (G_PVL)
        G_PVL->OpDiscardAll();
    CCommFunction::instance()->setMsgBoxResult(0);
    CCommFunction::instance()->setRestartFlag(false);
    if (m_window)
        m_window->showNormal();
}

int TestWizardRoads::recordAt(quint64 start) const
{
    const QVector<PartitionInfo> records = G_PVL->getDiskPartList().value(0);
    for (int i = 0; i < records.size(); ++i) {
        if (records.at(i).StartingOffset == start && records.at(i).PartitionType != PSI_Unallocated)
            return i;
    }
    return -1;
}

int TestWizardRoads::partNumAt(quint64 start) const
{
    const int i = recordAt(start);
    return i < 0 ? -1 : int(G_PVL->getDiskPartList().value(0).at(i).part_num);
}

QByteArray TestWizardRoads::digest() const
{
    QFile file(m_image.path());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// Chooses the partition at start on the selection page, keeps its files and starts the
// deletion; the answerer must hold the answer to the system-partition warning where one comes.
bool TestWizardRoads::pickAndDelete(CWizardDeletePartition &wizard, quint64 start) const
{
    const int record = recordAt(start);
    CDiskWidget *block = blockOf(wizard.diskBars().value(0), record);
    if (!nextPage(wizard) || !block)
        return false;
    wizard.diskBars().at(0)->WidgetFocused(block->getIndex());
    return nextPage(wizard) && nextPage(wizard) && nextPage(wizard);
}

bool TestWizardRoads::answeredWith(const ModalAnswerer &answerer, const QString &text)
{
    for (const ModalAnswerer::Box &box : answerer.seen()) {
        if (box.texts.contains(text))
            return true;
    }
    return false;
}

void TestWizardRoads::inUsePartitionGoesThroughTheRestartQuestion_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("boxes");  // first texts of the boxes after the warning
    QTest::newRow("Cancel") << "Cancel" << QStringList{"Restart your computer now?"};
    QTest::newRow("Restart, which this machine cannot do")
        << "Restart" << QStringList{"Restart your computer now?", "Failed to restart computer!"};
}

// The engine holds the queue for the boot-time mode: the wizard asks about the restart, and no
// box may call that a failure to delete. Either answer ends with the request undone, the
// wizard closed and the image as it was.
void TestWizardRoads::inUsePartitionGoesThroughTheRestartQuestion()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, boxes);
    const QByteArray before = digest();
    const QString tableBefore = m_image.sfdiskDump();
    {
        CWizardDeletePartition wizard;
        wizard.setModal(false);
        wizard.show();
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Delete"));  // the in-use partition counts as the system's
        answerer.answer(answer);
        answerer.answer(QStringLiteral("Close"));
        QVERIFY(pickAndDelete(wizard, kInUse));
        QTRY_VERIFY_WITH_TIMEOUT(!wizard.isVisible(), 20000);
        QVERIFY(wizard.worker()->wait(20000));
        QCoreApplication::processEvents();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QStringList seen;
        for (const ModalAnswerer::Box &box : answerer.seen().mid(1))
            seen << box.texts.value(0);
        QCOMPARE(seen, boxes);
        QVERIFY(!answeredWith(answerer, QStringLiteral("Failed to delete selected partition!")));
        QCOMPARE(answerer.seen().at(1).title, QString("Delete Partition Wizard"));
    }
    QCOMPARE(G_PVL->OpGetPendingCount(), 0);
    QVERIFY(recordAt(kInUse) >= 0);
    QVERIFY(!CCommFunction::instance()->getRestartFlag());
    QCOMPARE(digest(), before);
    QCOMPARE(m_image.sfdiskDump(), tableBefore);
}

// Apply's restart question answered Restart, then a wizard's answered Cancel: the wizard must
// not take Apply's answer for its own. No restart is tried, the earlier queue stays, and
// leaving the program asks about it.
void TestWizardRoads::applysRestartIsNotTheWizardsAnswer()
{
    const QByteArray before = digest();
    QCOMPARE(G_PVL->OpAddSetLabel(0, partNumAt(kInUse), u"BOOTED"), 0);
    QAction *apply = m_window->findChild<QAction *>(QStringLiteral("toolbarApply"));
    QVERIFY(apply && apply->isEnabled());
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Apply"));
        answerer.answer(QStringLiteral("Restart"));
        answerer.answer(QStringLiteral("Close"));
        apply->trigger();
        QCOMPARE(answerer.seen().size(), 3);
        QVERIFY(answerer.seen().at(1).texts.contains("Restart your computer now?"));
        QVERIFY(answerer.seen().at(2).texts.contains("Failed to restart computer!"));
    }
    QCOMPARE(G_PVL->OpGetPendingCount(), 1);

    {
        CWizardDeletePartition wizard;
        wizard.setModal(false);
        wizard.show();
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Cancel"));
        // Spares for boxes that must not come, so that a fault fails instead of waiting.
        answerer.answer(QStringLiteral("Close"));
        answerer.answer(QStringLiteral("Close"));
        QVERIFY(pickAndDelete(wizard, kData));
        QTRY_VERIFY_WITH_TIMEOUT(!wizard.isVisible(), 20000);
        QVERIFY(wizard.worker()->wait(20000));
        QCoreApplication::processEvents();
        QStringList seen;
        for (const ModalAnswerer::Box &box : answerer.seen())
            seen << box.texts.value(0);
        QCOMPARE(seen, QStringList{"Restart your computer now?"});
    }
    QCOMPARE(G_PVL->OpGetPendingCount(), 1);
    QVERIFY(!CCommFunction::instance()->getRestartFlag());
    QCOMPARE(digest(), before);
    QCOMPARE(m_image.blkidValue(kInUse, QStringLiteral("LABEL")), QString("SYSTEM"));
    QCOMPARE(m_image.blkidValue(kData, QStringLiteral("LABEL")), QString("DATA"));

    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Cancel"));
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QString("Exit Program"));
    QVERIFY(answerer.seen().at(0).texts.contains("Apply the changes now?"));
}

// Wizard Mode's commit stops at the restart question, answered Cancel: nothing follows it
// (the user stays in expert mode), and the next prompted commit leads where its own command
// said, not to wizard mode.
void TestWizardRoads::restartCancelledOnTheWayLeavesNoFollowUp()
{
    QCOMPARE(G_PVL->OpAddSetLabel(0, partNumAt(kInUse), u"BOOTED"), 0);
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Apply"));
        answerer.answer(QStringLiteral("Cancel"));
        m_window->findChild<QAction *>(QStringLiteral("wizardModeAction"))->trigger();
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY(answerer.seen().at(1).texts.contains("Restart your computer now?"));
    }
    QVERIFY(m_window->isVisible());
    QCOMPARE(G_PVL->OpGetPendingCount(), 1);
    QCOMPARE(G_PVL->OpDiscardAll(), 0);

    QCOMPARE(G_PVL->OpAddSetLabel(0, partNumAt(kData), u"PHOTOS"), 0);
    QStringList opened;
    const CWindowOpener::Handler earlier =
        CWindowOpener::setHandler([&](const CWindowOpener::Request &request, const CWindowOpener::Window &) {
            opened << request.windowClass;
            return 0;
        });
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Apply"));
        answerer.answer(QStringLiteral("Close"));
        m_window->findChild<QAction *>(QStringLiteral("deleteWizardAction"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), 20000);
        QVERIFY(answeredWith(answerer, QStringLiteral("1 operation has been executed successfully!")));
    }
    CWindowOpener::setHandler(earlier);
    QCOMPARE(opened, QStringList{"CWizardDeletePartition"});
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_image.blkidValue(kData, QStringLiteral("LABEL")), QString("PHOTOS"));
    QCOMPARE(m_image.blkidValue(kInUse, QStringLiteral("LABEL")), QString("SYSTEM"));
}

namespace {
bool showsPartitionAt(CDiskBar *bar, quint64 start)
{
    if (!bar)
        return false;
    for (CDiskWidget *w : qAsConst(bar->m_widgets)) {
        if (!w->isFreeSpace() && quint64(w->getStart()) == start)
            return true;
    }
    return false;
}
} // namespace

// A shred stopped from the progress page: what the engine kept of the partition is its
// business; the main window, and the next wizard the launcher opens, show the disk as it is.
void TestWizardRoads::stoppedShredShowsTheDiskAsItIs()
{
    CDiskBar *mainBar = windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(0);
    QVERIFY(showsPartitionAt(mainBar, kData));
    {
        CWizardDeletePartition wizard;
        wizard.setModal(false);
        wizard.show();
        QVERIFY(nextPage(wizard));
        const int record = recordAt(kData);
        CDiskWidget *block = blockOf(wizard.diskBars().value(0), record);
        QVERIFY(block);
        wizard.diskBars().at(0)->WidgetFocused(block->getIndex());
        QVERIFY(nextPage(wizard));
        wizard.m_shredPage->m_shredButton->click();
        wizard.m_shredPage->m_levelSlider->setValue(2);
        QVERIFY(nextPage(wizard));
        QVERIFY(nextPage(wizard));
        QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Exit"));
        answerer.answer(QStringLiteral("Close"));
        wizard.button(QWizard::CancelButton)->click();
        QVERIFY(wizard.worker()->wait(60000));
        // The shred had begun, so the engine took the entry: the user is told so, and the
        // wizard goes without its finish page.
        QTRY_VERIFY(!wizard.isVisible());
        QCOMPARE(answerer.seen().size(), 2);
        QVERIFY(answerer.seen().at(1).texts.contains("The operation has been stopped!"));
        QCOMPARE(wizard.currentId(), 4);
    }
    const QString dump = m_image.sfdiskDump();
    QVERIFY2(!dump.contains(QStringLiteral("start=       43008")), qPrintable(dump));
    QVERIFY2(dump.contains(QStringLiteral("start=        2048")), qPrintable(dump));
    QTRY_VERIFY(!showsPartitionAt(windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(0), kData));
    QVERIFY(showsPartitionAt(windowChild<CDiskLayoutMain>(m_window)->getDiskBarList().value(0), kInUse));
    // What the launcher opens next is built from the same cache.
    CWizardDeletePartition next;
    QVERIFY(!showsPartitionAt(next.diskBars().value(0), kData));
}

// Expert mode -> Wizard Mode with a pending label change applied on the way -> Expert Mode ->
// another change -> close: the leave to close without a question was for the switch only.
void TestWizardRoads::wizardModeRoadKeepsTheExitQuestion()
{
    QCOMPARE(G_PVL->OpAddSetLabel(0, partNumAt(kData), u"MUSIC"), 0);
    QAction *wizardMode = m_window->findChild<QAction *>(QStringLiteral("wizardModeAction"));
    QVERIFY(wizardMode);
    {
        ModalAnswerer answerer;
        answerer.answer(QStringLiteral("Apply"));
        answerer.answer(QStringLiteral("Close"));
        wizardMode->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 20000);
        QVERIFY(answeredWith(answerer, QStringLiteral("1 operation has been executed successfully!")));
    }
    QCOMPARE(m_image.blkidValue(kData, QStringLiteral("LABEL")), QString("MUSIC"));
    QVERIFY(m_image.fatIsClean(kData, kSectors));

    CWizardModeDialog *launcher = nullptr;
    QTRY_VERIFY((launcher = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *l = qobject_cast<CWizardModeDialog *>(w); l && l->isVisible())
                return l;
        }
        return static_cast<CWizardModeDialog *>(nullptr);
    }()));
    QPushButton *expert = nullptr;
    for (QPushButton *b : launcher->findChildren<QPushButton *>()) {
        if (b->text() == QLatin1String("Expert Mode"))
            expert = b;
    }
    QVERIFY(expert);
    expert->click();
    QTRY_VERIFY(m_window->isVisible());

    QCOMPARE(G_PVL->OpAddSetLabel(0, partNumAt(kData), u"VIDEO"), 0);
    ModalAnswerer answerer;
    answerer.answer(QStringLiteral("Cancel"));
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().at(0).texts.contains("Apply the changes now?"));
    QCOMPARE(G_PVL->OpGetPendingCount(), 1);
}

TESSARY_TEST_CLASS(TestWizardRoads)
#include "TestWizardRoads.moc"
