/*
 * Covers the dialog that confirms setting a partition active, from its texts to the request it
 * queues and the resulting flag on disk. Accepting the dialog only queues an operation. One test
 * therefore reads the request from the fake engine's call log, while the image test commits the
 * queue and reads the partition table back through sfdisk.
 */
#include "DeleteFixture.h"
#include "ImageFixture.h"
#include "ModalAnswerer.h"
#include "SetActiveDialog.h"
#include "TestRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestSetActiveDialog : public QObject
{
    Q_OBJECT
private slots:
    void texts();
    void requestCarriesTheOpenersFlag_data();
    void requestCarriesTheOpenersFlag();
    void activeFlagOnTheImage();
};

void TestSetActiveDialog::texts()
{
    DeleteFixture f;
    QVERIFY(f.load());
    SetActiveDialog dialog(0, 0, 1, nullptr);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Set Partition Active"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("headingLabel"))->text(),
             QStringLiteral("Set the selected partition active"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->text(), QStringLiteral("Set Active"));
    QCOMPARE(dialog.size(), QSize(350, 200));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    const QString question = QStringLiteral("Are you sure you want to set the partition active?");
    QVERIFY(ModalAnswerer::labelTexts(&dialog).contains(
        QStringLiteral("To set the selected partition active will make another partition inactive, and your computer "
                       "may no longer boot properly")));
    QLabel *asked = nullptr;
    // This label is found by its text, so the pointer stays null, and the check below fails, if
    // the wording changes.
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->text() == question)
            asked = label;
    }
    QVERIFY(asked);
    QVERIFY(asked->font().bold());
    QCOMPARE(asked->width(), 300);
}

void TestSetActiveDialog::requestCarriesTheOpenersFlag_data()
{
    // Disk and part are positions as the dialog takes them, and the logged call carries other
    // numbers: disk 0 becomes 3, disk 1 becomes 9, and positions 0 and 3 on disk 0 become 11 and
    // 14.
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QString>("call");

    QTest::newRow("flag 1 from the openers") << 0 << 3 << 1 << "OpAddSetActive 3 14 1";
    QTest::newRow("second disk") << 1 << 0 << 1 << "OpAddSetActive 9 21 1";
    // A flag other than 1 shows that the dialog hands on its argument rather than a constant.
    QTest::newRow("another flag passes unchanged") << 0 << 0 << 0 << "OpAddSetActive 3 11 0";
}

void TestSetActiveDialog::requestCarriesTheOpenersFlag()
{
    QFETCH(int, disk);
    QFETCH(int, part);
    QFETCH(int, flag);
    QFETCH(QString, call);

    DeleteFixture f;
    QVERIFY(f.load());
    SetActiveDialog dialog(disk, part, quint8(flag), nullptr);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    // Comparing with a list of one also proves that a single click makes a single request.
    QCOMPARE(f.calls(QStringLiteral("OpAddSetActive")), QStringList{call});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(int(f.engine.pendingCount()), 1);
}

void TestSetActiveDialog::activeFlagOnTheImage()
{
    ImageFixture disk;
    // The first partition starts out bootable, so the final comparison can show the flag moving,
    // not merely appearing.
    QVERIFY2(disk.make("start=2048, size=4096, type=6, bootable\nstart=8192, size=4096, type=6\n"),
             "sfdisk is part of the build's packages");
    QVERIFY(disk.load());
    {
        // position() turns the start sector into the index the dialog expects. The scope destroys
        // the dialog before the commit.
        SetActiveDialog dialog(0, disk.position(8192), 1, nullptr);
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(disk.binding.OpGetPendingCount(), 1);
    // Until here the change is only queued; commit() must return 0 before the table is worth
    // reading.
    QCOMPARE(disk.commit(), 0);
    disk.unload();
    // One active partition per disk: the new one, the old one no longer.
    QCOMPARE(disk.sfdiskPartitions(), (QStringList{QStringLiteral("start=2048 size=4096 type=6"),
                                                   QStringLiteral("start=8192 size=4096 type=6 bootable")}));
}

TESSARY_TEST_CLASS(TestSetActiveDialog)
#include "TestSetActiveDialog.moc"
