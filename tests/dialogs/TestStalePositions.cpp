// A selection made before the cache was read again can name no record. Every dialog and wizard
// opened on such a position may be cancelled, and nothing it does reaches the engine's queue
// or starts work on some other partition.
#include "CChangeDriverDialog.h"
#include "CChangeLetterDialog.h"
#include "CConvertTypeDialog.h"
#include "CCreatePartitionDlg.h"
#include "CDeletePartitionDlg.h"
#include "CDiskCopy.h"
#include "CDiskWidget.h"
#include "CFormatPartitionDlg.h"
#include "CHidePartitionDialog.h"
#include "CResizePartitionDlg.h"
#include "ClonePartitionDlg.h"
#include "DialogFixture.h"
#include "ModalAnswerer.h"
#include "SetActiveDialog.h"
#include "TestRegistry.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QWizard>
#include <QtTest>

#include <functional>

using DialogMaker = std::function<QDialog *(CGetDiskInfo *, int, int)>;
// Registers the std::function type with Qt's meta-type system. addColumn<DialogMaker> and QFETCH
// below move the makers through test data and need this.
Q_DECLARE_METATYPE(DialogMaker)

class TestStalePositions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the test by its _data suffix and runs it first to build the
    // rows, so the two names must change together.
    void nothingIsQueuedOrStarted_data();
    void nothingIsQueuedOrStarted();
    void diskCopyFromAStaleDisk();
};

namespace {

// Engine calls that queue an operation or start work on a partition.
QStringList workCalls(const FakeEngine &engine)
{
    // Log entries start with the operation name, so a prefix test is enough: "OpAddFormat 2 1 0"
    // counts, "OpGetPartitions 2 2" does not. OpCopyDisk is listed separately because it queues
    // without the OpAdd prefix. Rejected calls count too, since the fake logs before it decides.
    QStringList found;
    for (const std::string &call : engine.callLog()) {
        const QString text = QString::fromStdString(call);
        if (text.startsWith("OpAdd") || text.startsWith("OpCopyDisk") || text.startsWith("OpCheckPartition"))
            found << text;
    }
    return found;
}

void scriptDisk(DialogFixture &f)
{
    // Disk number 2 is the sole disk here and so sits at position 0. Number and position differ,
    // which keeps a mix-up of the two from going unnoticed.
    FakeEngine::Disk &d = f.engine.addDisk(2, 8ull << 30);
    // The free area begins where the NTFS record ends: 2048 + 2095104 = 2097152. The records have
    // positions 0 and 1, although their part numbers are 1 and 1000.
    d.records = {FakeEngine::record(2, 1, 2048, 2095104, PSI_NTFS, 'C'),
                 FakeEngine::record(2, 1000, 2097152, 4194304, PSI_Unallocated)};
    // With file systems, partition classes and a letter on offer, a disabled button cannot be put
    // down to an engine that offers nothing.
    f.engine.filesystemMask = FST_FAT16 | FST_FAT32 | FST_NTFS;
    f.engine.partitionClassMask = PC_Primary | PC_Logical;
    f.engine.freeLetterMask = 1u << 4;
}

} // namespace

void TestStalePositions::nothingIsQueuedOrStarted_data()
{
    // The rows are streamed in the order of these columns, so order and types must match the <<
    // chain at the end.
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QString>("action");     // the slot its action button runs
    QTest::addColumn<QString>("button");     // that button's object name, empty when found by text
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");

    // The makers bring differing constructors under one signature; those that take no binding
    // ignore the first argument. Where a parent can be given it is null, which leaves ownership to
    // the test's unique_ptr.
    const DialogMaker create = [](CGetDiskInfo *b, int d, int p) { return new CCreatePartitionDlg(b, d, p); };
    const DialogMaker format = [](CGetDiskInfo *b, int d, int p) { return new CFormatPartitionDlg(b, d, p); };
    const DialogMaker resize = [](CGetDiskInfo *b, int d, int p) { return new CResizePartitionDlg(b, d, p); };
    const DialogMaker remove = [](CGetDiskInfo *b, int d, int p) { return new CDeletePartitionDlg(b, d, p, nullptr); };
    const DialogMaker letter = [](CGetDiskInfo *, int d, int p) { return new CChangeDriverDialog(d, p, nullptr); };
    const DialogMaker label = [](CGetDiskInfo *, int d, int p) { return new CChangeLetterDialog(d, p, nullptr); };
    const DialogMaker hide = [](CGetDiskInfo *, int d, int p) { return new CHidePartitionDialog(d, p, 1, nullptr); };
    const DialogMaker active = [](CGetDiskInfo *, int d, int p) { return new SetActiveDialog(d, p, 1, nullptr); };
    const DialogMaker convert = [](CGetDiskInfo *, int d, int p) { return new CConvertTypeDialog(d, p, nullptr); };
    const DialogMaker copy = [](CGetDiskInfo *, int d, int p) { return new ClonePartitionDlg(d, p, nullptr); };

    const struct {
        const char *name;
        DialogMaker make;
        const char *action;
        const char *button;
    } dialogs[] = {{"create", create, "accept", "pushButtonOk"},  {"format", format, "accept", "pushButtonOk"},
                   {"resize", resize, "accept", "pushButtonOk"},  {"delete", remove, "accept", ""},
                   {"letter", letter, "slotSure", ""},            {"label", label, "slotSure", ""},
                   {"hide", hide, "slotSure", ""},                {"set active", active, "slotSure", ""},
                   {"convert", convert, "slotSure", ""},          {"copy", copy, "nextStep", ""}};
    // One disk with two records is cached, so part 2 is the first position past the list and disk
    // 1 the first past the cache.
    const struct {
        const char *name;
        int disk, part;
    } positions[] = {{"record past the disk's list", 0, 2}, {"disk past the cache", 1, 0}, {"negative", -1, -1}};
    // Ten dialogs times three positions give 30 rows, named like "create, negative".
    for (const auto &d : dialogs)
        for (const auto &p : positions)
            QTest::newRow(qPrintable(QString("%1, %2").arg(d.name, p.name)))
                << d.make << QString(d.action) << QString(d.button) << p.disk << p.part;
}

void TestStalePositions::nothingIsQueuedOrStarted()
{
    QFETCH(DialogMaker, make);
    QFETCH(QString, action);
    QFETCH(QString, button);
    QFETCH(int, disk);
    QFETCH(int, part);

    DialogFixture f;
    scriptDisk(f);
    QVERIFY(f.load());
    // Declared before the dialog, so it exists while the constructor, show() and the slot run, and
    // is destroyed after the dialog.
    ModalAnswerer answerer;
    std::unique_ptr<QDialog> dialog(make(f.binding.get(), disk, part));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    // Rows without an object name skip this check and rely on what the slot does.
    if (!button.isEmpty()) {
        auto *ok = dialog->findChild<QPushButton *>(button);
        QVERIFY(ok);
        QVERIFY2(!ok->isEnabled(), "the action button stays disabled");
    }
    // Enter or a script may still reach the slot behind the button.
    QVERIFY(QMetaObject::invokeMethod(dialog.get(), action.toLatin1().constData()));
    // The log would show an attempt even if the engine refused it; the pending count then checks
    // the queue itself.
    QVERIFY2(workCalls(f.engine).isEmpty(), qPrintable(workCalls(f.engine).join(", ")));
    QCOMPARE(f.engine.pendingCount(), size_t(0));
    // No box claims a failure of some partition the user never chose.
    QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.seen().value(0).texts.join(" | ")));
}

// A disk position past the cache would fall back to the first disk's number.
void TestStalePositions::diskCopyFromAStaleDisk()
{
    // Two disks are cached here, numbers 2 and 5 at positions 0 and 1, so position 4 names
    // neither. The second disk's free record runs to its end: 63 + 33554369 = 33554432 sectors,
    // which is 16 GiB.
    DialogFixture f;
    scriptDisk(f);
    f.engine.addDisk(5, 16ull << 30).records = {FakeEngine::record(5, 1000, 63, 33554369, PSI_Unallocated)};
    QVERIFY(f.load());
    CDiskCopy wizard(4, nullptr);
    wizard.slotSelectDisk(1, 0);
    QVERIFY(!wizard.button(QWizard::CustomButton1)->isEnabled());
    // Called directly, past the disabled button. A copy that fell back to the first disk would be
    // logged as OpCopyDisk with source 2.
    wizard.slotAccept(0);
    QVERIFY2(workCalls(f.engine).isEmpty(), qPrintable(workCalls(f.engine).join(", ")));
}

TESSARY_TEST_CLASS(TestStalePositions)
#include "TestStalePositions.moc"
