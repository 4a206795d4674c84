#include "CCommFunction.h"
#include "CLeftTreeWidget.h"
#include "DialogProbe.h"
#include "ModalAnswerer.h"
#include "TestRegistry.h"
#include "WindowStandIn.h"
#include "../widgets/EngineFixture.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// A click on an entry of the panel opens the real dialog for the selected record, in the
// window that holds the panel (the disk copy in none), and a dialog that was told to apply
// leads to one sendToApply.
class TestLeftTreeOpensDialogs : public QObject
{
    Q_OBJECT
private slots:
    void entryOpensTheDialog_data();
    void entryOpensTheDialog();
};

void TestLeftTreeOpensDialogs::entryOpensTheDialog_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("button");  // pressed in the dialog; "" closes it
    QTest::addColumn<QString>("op");      // the engine call the dialog should have made
    QTest::addColumn<QString>("shows");   // what the dialog showed, then the engine calls
    QTest::addColumn<bool>("inHost");     // the dialog's parent is the window holding the panel

    QTest::newRow("resize D:") << int(CLeftTreeWidget::ResizeEntry) << 0 << 1 << "" << ""
                               << "CResizePartitionDlg length 1000000" << true;
    QTest::newRow("create in disk 0's free region") << int(CLeftTreeWidget::CreateEntry) << 0 << 2 << "" << ""
                                                    << "CCreatePartitionDlg region at 3000063" << true;
    QTest::newRow("format E:") << int(CLeftTreeWidget::FormatEntry) << 1 << 0 << "" << ""
                               << "CFormatPartitionDlg partition at 63" << true;
    QTest::newRow("copy D:") << int(CLeftTreeWidget::CopyEntry) << 0 << 1 << "" << ""
                             << "ClonePartitionDlg checked OpCheckPartition 0 2 0" << true;
    QTest::newRow("copy disk 1") << int(CLeftTreeWidget::DiskCopyEntry) << 1 << 0 << "" << "" << "CDiskCopy disk 1" << false;
    QTest::newRow("convert E:") << int(CLeftTreeWidget::ConvertEntry) << 1 << 0 << "" << ""
                                << "CConvertTypeDialog from FAT32" << true;
    QTest::newRow("explore D:") << int(CLeftTreeWidget::ExploreEntry) << 0 << 1 << "" << ""
                                << "CExploreFileDialog FilePath :D:" << true;
    QTest::newRow("drive letter of D:") << int(CLeftTreeWidget::DriveLetterEntry) << 0 << 1 << "" << ""
                                        << "CChangeDriverDialog current D:" << true;
    QTest::newRow("check D:") << int(CLeftTreeWidget::CheckEntry) << 0 << 1 << "" << ""
                              << "CPartitionCheckDialog checked OpCheckPartition 0 2 1" << true;
    QTest::newRow("delete D:") << int(CLeftTreeWidget::DeleteEntry) << 0 << 1 << "Delete" << "OpAddRemove"
                               << "CDeletePartitionDlg OpAddRemove 0 2 0 0" << true;
    QTest::newRow("delete all of disk 1") << int(CLeftTreeWidget::DeleteAllEntry) << 1 << 0 << "Delete" << "OpAddDeleteAll"
                                          << "CDiskDeleteAllPartition OpAddDeleteAll 1 0" << true;
    QTest::newRow("label of D:") << int(CLeftTreeWidget::LabelEntry) << 0 << 1 << "Change" << "OpAddSetLabel"
                                 << "CChangeLetterDialog OpAddSetLabel 0 2 New Volume" << true;
    QTest::newRow("set E: active") << int(CLeftTreeWidget::SetActiveEntry) << 1 << 0 << "Set Active" << "OpAddSetActive"
                                   << "SetActiveDialog OpAddSetActive 1 1 1" << true;
    QTest::newRow("hide D:") << int(CLeftTreeWidget::HideEntry) << 0 << 1 << "Hide" << "OpAddHide"
                             << "CHidePartitionDialog OpAddHide 0 2 0 1" << true;
}

void TestLeftTreeOpensDialogs::entryOpensTheDialog()
{
    QFETCH(int, entry);
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(QString, button);
    QFETCH(QString, op);
    QFETCH(QString, shows);
    QFETCH(bool, inHost);
    // The real windows, whatever an earlier class of the process stood in for them.
    WindowStandIn realWindows({});

    // Disk 0, 4 GiB: C: (system), D: of 1,000,000 sectors, a free region. Disk 1, 4 GiB: E:
    // (FAT32) and a free region; as large as disk 0, so either may take a copy of the other.
    EngineFixture f;
    f.engine.addDisk(0, 4ull << 30).records = {
        FakeEngine::record(0, 1, 63, 2000000, PSI_NTFS, 'C', u"System", 0, PC_Primary, PA_Active | PA_System | PA_Boot),
        FakeEngine::record(0, 2, 2000063, 1000000, PSI_NTFS, 'D', u"Data"),
        FakeEngine::record(0, 3, 3000063, 2000000, PSI_Unallocated)};
    f.engine.addDisk(1, 4ull << 30).records = {FakeEngine::record(1, 1, 63, 500000, PSI_FAT32, 'E'),
                                               FakeEngine::record(1, 2, 500063, 3000000, PSI_Unallocated)};
    f.engine.actionMask = AF_Check;
    f.engine.setCallbacks("OpCheckPartition", {{Nt_OpBegin, AF_Check}, {Nt_OpEnd}});
    QVERIFY(f.load());
    CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgNone);

    QWidget host;
    auto *panel = new CLeftTreeWidget;
    (new QVBoxLayout(&host))->addWidget(panel);
    host.show();
    // The selection, with the engine allowing Hide on it.
    panel->showhideTreeOppartition(6, true, disk, part, 0, true);
    QSignalSpy apply(panel, &CLeftTreeWidget::sendToApply);

    QString seen;
    QWidget *parent = nullptr;
    ModalAnswerer answerer;
    answerer.answer(button, [&](QWidget *w) {
        seen = op.isEmpty() ? describeDialog(w, [&f] { return f.calls("OpCheckPartition"); })
                            : QString::fromLatin1(w->metaObject()->className());
        parent = w->parentWidget();
        // The dialog's pending-limit question was answered with Apply.
        CCommFunction::instance()->setMsgBoxResult(CCommFunction::MsgApply);
    });
    panel->openDialog(panel->entryItem(CLeftTreeWidget::Entry(entry)), 0);
    if (!op.isEmpty())
        seen += " " + f.calls(op).join(", ");

    QCOMPARE(seen, shows);
    QCOMPARE(parent, inHost ? &host : nullptr);
    // Explore and Check queue nothing, so the panel reads no answer after them.
    const bool readsAnswer = entry != CLeftTreeWidget::ExploreEntry && entry != CLeftTreeWidget::CheckEntry;
    QCOMPARE(apply.size(), readsAnswer ? 1 : 0);
    QCOMPARE(CCommFunction::instance()->getMsgBoxResult(), readsAnswer ? 0 : int(CCommFunction::MsgApply));
}

TESSARY_TEST_CLASS(TestLeftTreeOpensDialogs)
#include "TestLeftTreeOpensDialogs.moc"
