/*
 * Checks a block that stands for one partition in a disk bar: the texts, picture and limits it
 * derives from a partition record, and the start and length that mouse drags give it. The text and
 * picture tests hand a made-up record to a block without a parent. The limit and drag tests first
 * load a simulated disk through EngineFixture, because the block asks the engine for its limits
 * when it takes a record. Mouse events go straight to the block as press, move and release, and
 * the results are read from its getters and signals.
 */
#include "CDiskWidget.h"
#include "EngineFixture.h"
#include "TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a QVariant hold a PartitionInfo. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(PartitionInfo)

namespace {

// The block every drag case starts from: 20000 sectors at sector 10000, 15000 of them used,
// drawn 200 pixels wide at x 101 (100 sectors per pixel), free to reach sectors 0 .. 40000
// and pixels 1 .. 400 (sector 40000 ends at pixel 400). The engine allows lengths of 8000 sectors and more.
const qint64 kStart = 10000;
const qint64 kLength = 20000;
// The used size is kLength - kFree = 15000 sectors, the floor when the right edge is dragged
// inwards.
const qint64 kFree = 5000;
// Sector 10000 lies 100 pixels after the bar's first pixel, which is 1, hence 101.
const int kLeft = 101;
const int kTop = 10;

// Delivers the event at once, so the block has reacted when the call returns. The local point is
// in the block's own coordinates, which shift when a drag moves the block; the global point is
// worked out from where the block is now. The button argument is the one that changed, NoButton
// for a move, and buttons are those still held, so a release passes NoButton there.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestDiskWidget : public QObject
{
    Q_OBJECT
private slots:
    void sizeText_data();
    void sizeText();
    void nameText_data();
    void nameText();
    void texture_data();
    void texture();
    void idsAreNeverReused();
    void engineLimits_data();
    void engineLimits();
    void boundaryAndPixelSize();
    void drag_data();
    void drag();
    void dragKindFollowsThePress_data();
    void dragKindFollowsThePress();
    void wholeDragBackToStartIsRefused();
    void newPartitionHasNoUpperLimit();
    void releaseAlwaysReports();

private:
    // Holds what one drag test needs. Members are destroyed in reverse order: the parent goes
    // first and takes the block, its child, with it while the fixture still exists. The block
    // pointer does not own, and it stays null when the disk could not be loaded.
    struct Drag {
        std::unique_ptr<EngineFixture> fixture;
        std::unique_ptr<QWidget> parent;
        CDiskWidget *block = nullptr;
    };
    Drag makeDragBlock(quint8 attributes, quint64 maxLength);
};

void TestDiskWidget::sizeText_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    // 2097151 / 2048 = 1023.9995, which prints as 1024.00 and still stays in MB: the unit is
    // chosen by the sector count, not by the rounded text.
    QTest::newRow("one sector under a GB stays in MB") << qint64(2097151) << quint32(0x07) << false << 0 << "1024.00 M  (NTFS)";
    // The unit column is 0 and the text still ends in G, since without a fixed unit the length
    // decides.
    QTest::newRow("exactly a GB switches") << qint64(2097152) << quint32(0x07) << false << 0 << "1.00 G  (NTFS)";
    QTest::newRow("fixed MB above a GB") << qint64(4194304) << quint32(0x0B) << true << 0 << "2048.00 M  (FAT32)";
    // With the unit fixed, 1 gives GB even below one: 1048576 / 2097152 = 0.50.
    QTest::newRow("fixed GB below a GB") << qint64(1048576) << quint32(0x06) << true << 1 << "0.50 G  (FAT16)";
    QTest::newRow("fixed unit 2 shows only the type") << qint64(1048576) << quint32(0x1B) << true << 2 << "(Hidden_FAT32)";
    QTest::newRow("FAT12") << qint64(2048) << quint32(0x01) << false << 0 << "1.00 M  (FAT12)";
    QTest::newRow("hidden FAT12") << qint64(2048) << quint32(0x11) << false << 0 << "1.00 M  (Hidden_FAT12)";
    QTest::newRow("hidden FAT16") << qint64(2048) << quint32(0x16) << false << 0 << "1.00 M  (Hidden_FAT16)";
    QTest::newRow("hidden NTFS") << qint64(2048) << quint32(0x17) << false << 0 << "1.00 M  (Hidden_NTFS)";
    QTest::newRow("unformatted") << qint64(2048) << quint32(0xDA) << false << 0 << "1.00 M  (Unformatted)";
    QTest::newRow("unallocated") << qint64(2048) << quint32(0xDB) << false << 0 << "1.00 M  (Unallocated)";
    QTest::newRow("other type") << qint64(2048) << quint32(0x83) << false << 0 << "1.00 M  (Unknown)";
}

void TestDiskWidget::sizeText()
{
    QFETCH(qint64, length);
    QFETCH(quint32, type);
    QFETCH(bool, fixed);
    QFETCH(int, unit);
    QFETCH(QString, text);
    CDiskWidget block(0, nullptr, false);
    block.setPartitionInfo(FakeEngine::record(0, 1, 2048, quint64(length), type));
    block.m_fixedSizeUnit = fixed;
    block.setSizeUnit(unit);
    QCOMPARE(block.sizeText(), text);
}

void TestDiskWidget::nameText_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letterText");
    QTest::newRow("label with letter") << quint32(0x07) << 'C' << "System" << "System(C:)" << "C:";
    QTest::newRow("label without letter") << quint32(0x07) << char(0) << "Data" << "Data" << "";
    // A hidden type puts a star in place of the letter in the name. The letter text tells whether
    // there was a letter: "*" without one, "*:" with one.
    QTest::newRow("hidden FAT32 without letter") << quint32(0x1B) << char(0) << "Data" << "Data(*:)" << "*";
    QTest::newRow("hidden NTFS keeps no letter") << quint32(0x17) << 'E' << "Data" << "Data(*:)" << "*:";
    QTest::newRow("hidden FAT16") << quint32(0x16) << 'F' << "" << "(*:)" << "*:";
    // The name of a free region leaves out both label and letter, while the letter text still
    // gives the letter.
    QTest::newRow("free region has no name") << quint32(0xDB) << 'G' << "Free" << "" << "G:";
}

void TestDiskWidget::nameText()
{
    QFETCH(quint32, type);
    QFETCH(char, letter);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QString, letterText);
    CDiskWidget block(0, nullptr, false);
    block.setPartitionInfo(FakeEngine::record(0, 1, 2048, 4096, type, letter, label.toStdU16String()));
    QCOMPARE(block.nameText(), name);
    QCOMPARE(block.letterText(), letterText);
    QCOMPARE(block.isFreeSpace(), type == 0xDB);
}

void TestDiskWidget::texture_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QString>("picture");
    // A hidden type is the plain type plus 0x10, as with 0x06 and 0x16, and shares its picture.
    for (quint32 t : {0x01u, 0x06u, 0x11u, 0x16u})
        QTest::addRow("FAT16 family 0x%02x", t) << t << ":/images/FAT16.png";
    for (quint32 t : {0x07u, 0x17u})
        QTest::addRow("NTFS family 0x%02x", t) << t << ":/images/NTFS.png";
    for (quint32 t : {0x0Bu, 0x1Bu})
        QTest::addRow("FAT32 family 0x%02x", t) << t << ":/images/FAT32.png";
    QTest::newRow("unformatted") << quint32(0xDA) << ":/images/Unformatted.png";
    QTest::newRow("unallocated") << quint32(0xDB) << ":/images/UnAllocate.png";
    QTest::newRow("anything else") << quint32(0x83) << ":/images/LinuxExt2.png";
}

void TestDiskWidget::texture()
{
    QFETCH(quint32, type);
    QFETCH(QString, picture);
    // Images of different formats compare unequal even when they look the same, so both sides are
    // brought to ARGB32.
    const QImage expected = QImage(picture).convertToFormat(QImage::Format_ARGB32);
    // Two null images compare equal, so a picture missing on both sides would pass without this
    // check.
    QVERIFY(!expected.isNull());
    CDiskWidget block(0, nullptr, false);
    // A fresh block shows a free region until it is given a record.
    QCOMPARE(block.texture().textureImage().convertToFormat(QImage::Format_ARGB32),
             QImage(":/images/UnAllocate.png").convertToFormat(QImage::Format_ARGB32));
    block.setPartitionInfo(FakeEngine::record(0, 1, 2048, 4096, type));
    QCOMPARE(block.texture().textureImage().convertToFormat(QImage::Format_ARGB32), expected);
}

void TestDiskWidget::idsAreNeverReused()
{
    // Made on the heap so that it is gone before the next block is built: the freed id must not
    // come back.
    auto *first = new CDiskWidget(0, nullptr, false);
    const int id = first->getIndex();
    // Blocks of other tests draw from the same counter, so the first id here may well be above 1.
    QVERIFY(id >= 1);
    delete first;
    CDiskWidget second(0, nullptr, true);
    CDiskWidget third(0, nullptr, false);
    QCOMPARE(second.getIndex(), id + 1);
    QCOMPARE(third.getIndex(), id + 2);

    QSignalSpy focus(&second, &CDiskWidget::FocusMe);
    second.selectWidget();
    QCOMPARE(focus.size(), 1);
    QCOMPARE(focus.at(0).at(0).toInt(), id + 1);
    QVERIFY(second.m_selected);
}

void TestDiskWidget::engineLimits_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<int>("queryResult");
    QTest::addColumn<int>("limitsResult");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<qint64>("minLength");
    QTest::addColumn<qint64>("maxLength");
    QTest::addColumn<qint64>("length");
    QTest::newRow("resize allowed: the engine's limits")
        << quint32(AF_Resize | AF_Move) << 0 << 0 << true << qint64(8000) << qint64(90000) << qint64(20000);
    // Either right is enough to make the block draggable and to have the limits read.
    QTest::newRow("move only: it can be dragged") << quint32(AF_Move) << 0 << 0 << true << qint64(8000) << qint64(90000) << qint64(20000);
    QTest::newRow("neither: no limits asked") << quint32(AF_Delete) << 0 << 0 << false << qint64(0) << qint64(0) << qint64(20000);
    QTest::newRow("action query fails") << quint32(AF_Resize) << int(VE_EIO) << 0 << false << qint64(0) << qint64(0) << qint64(20000);
    QTest::newRow("limits unreadable: no limits, not resizable")
        << quint32(AF_Resize) << 0 << int(VE_EIO) << false << qint64(0) << qint64(0) << qint64(20000);
}

void TestDiskWidget::engineLimits()
{
    QFETCH(quint32, mask);
    QFETCH(int, queryResult);
    QFETCH(int, limitsResult);
    QFETCH(bool, resizable);
    QFETCH(qint64, minLength);
    QFETCH(qint64, maxLength);
    QFETCH(qint64, length);
    EngineFixture f;
    f.engine.addDisk(0, 1ull << 30).records = {FakeEngine::record(0, 1, kStart, kLength, PSI_NTFS, 'E')};
    QVERIFY(f.load());
    // Mask and results are set after load(), so the disk is read normally and the refusals strike
    // when the block takes its record.
    f.engine.actionMask = mask;
    f.engine.limitMinimum = 8000;
    f.engine.limitMaximum = 90000;
    f.engine.setResult("QuerySupportActions", queryResult);
    f.engine.setResult("OpGetPartitionLimits", limitsResult);
    // The engine double fills the action mask even when it refuses; the block must not trust it.
    CDiskWidget block(0, nullptr, false);
    block.setPartitionInfo(f.binding->getDiskPartList().at(0).at(0));
    QCOMPARE(block.m_resizable, resizable);
    QCOMPARE(block.getMinLength(), minLength);
    QCOMPARE(block.getMaxLength(), maxLength);
    QCOMPARE(block.getLength(), length);
    QCOMPARE(block.getCylinder(), qint64(16065));
    // The record names no free size, so its whole length counts as used.
    QCOMPARE(block.getUsedSize(), kLength);
    const PartitionInfo *info = block.getPartitionInfo();
    QCOMPARE(info->disk_num, 0u);
    QCOMPARE(info->part_num, 1u);
}

void TestDiskWidget::boundaryAndPixelSize()
{
    QWidget parent;
    CDiskWidget block(0, &parent, false);
    // Until both length and scale are known there is no size to give, and -1 by -1 says so. At 100
    // sectors per pixel 1000 sectors then make 10 pixels, while 999 make 9 because the fraction is
    // dropped.
    QCOMPARE(block.pixelSize(), QSize(-1, -1));
    block.setLength(1000);
    QCOMPARE(block.pixelSize(), QSize(-1, -1));
    block.setScale(100.0);
    QCOMPARE(block.pixelSize(), QSize(10, 55));
    QCOMPARE(block.toPixels(999), 9);

    block.setLength(500);
    block.setPosition(7, 3);
    // 500 sectors would be 5 pixels at this scale, yet the block is still 10 wide. Its right pixel
    // is the last one inside it: 7 + 10 - 1 = 16.
    QCOMPARE(block.geometry(), QRect(7, 3, 10, 55));
    QCOMPARE(block.pixelLeft(), 7);
    QCOMPARE(block.pixelRight(), 16);

    // A range that ends before it starts is not taken, and both bounds read -1.
    block.setBoundary(100, 50);
    QCOMPARE(block.boundaryMin(), qint64(-1));
    QCOMPARE(block.boundaryMax(), qint64(-1));
    block.setStart(300);
    // The block's own extent becomes the boundary, 300 to 300 + 500, so the upper bound is the
    // first sector after the block.
    block.resetBoundary();
    QCOMPARE(block.boundaryMin(), qint64(300));
    QCOMPARE(block.boundaryMax(), qint64(800));
}

// Builds the common starting point of the drag tests. Action mask and limits go into the engine
// before the block gets its record, since that is when it reads them. If the disk cannot be loaded
// the returned block is null, which callers check before they use it.
TestDiskWidget::Drag TestDiskWidget::makeDragBlock(quint8 attributes, quint64 maxLength)
{
    Drag d;
    d.fixture.reset(new EngineFixture);
    d.fixture->engine.addDisk(0, 1ull << 30).records = {
        FakeEngine::record(0, 1, kStart, kLength, PSI_NTFS, 'E', u"Data", kFree, PC_Primary, attributes)};
    d.fixture->engine.actionMask = AF_Resize | AF_Move;
    d.fixture->engine.limitMinimum = 8000;
    d.fixture->engine.limitMaximum = maxLength;
    if (!d.fixture->load())
        return d;
    d.parent.reset(new QWidget);
    d.parent->resize(600, 80);
    d.parent->show();
    d.block = new CDiskWidget(0, d.parent.get(), false);
    d.block->setPartitionInfo(d.fixture->binding->getDiskPartList().at(0).at(0));
    // The scale makes the block 200 pixels wide, so it ends at pixel 300. That leaves 100 pixels
    // and 10000 sectors free on either side, the same 100 sectors per pixel as in the block.
    d.block->setScale(100.0);
    d.block->setPosition(kLeft, kTop);
    d.block->setBoundary(0, 40000);
    d.block->setPixelRange(1, 400);
    d.block->show();
    return d;
}

void TestDiskWidget::drag_data()
{
    QTest::addColumn<quint8>("attributes");
    QTest::addColumn<quint64>("maxLength");
    QTest::addColumn<int>("pressX");    // in the block
    QTest::addColumn<int>("releaseX");  // in the bar
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("kind");
    const quint64 big = 100000;
    const quint8 boot = PA_Boot;
    // 350 - 101 = 249 pixels, or 24900 sectors; the start stays where it is.
    QTest::newRow("right edge grows by the neighbour's scale") << quint8(0) << big << 197 << 350 << kStart << qint64(24900) << "right";
    // The length comes from the boundary, 40000 - 10000. Counted in pixels it would be 299 * 100 =
    // 29900 and leave a sliver of 100 sectors.
    QTest::newRow("right edge near the pixel limit ends on the boundary") << quint8(0) << big << 197 << 400 << kStart << qint64(30000) << "right";
    QTest::newRow("right edge two pixels from the limit counts pixels") << quint8(0) << big << 197 << 399 << kStart << qint64(29800) << "right";
    // The boundary would allow 30000, and the engine's maximum then cuts that to 28000.
    QTest::newRow("right edge: maximum length after the pixels") << quint8(0) << quint64(28000) << 197 << 400 << kStart << qint64(28000) << "right";
    // Counted in pixels this would be 19900, but the length in the record is kept.
    QTest::newRow("right edge one pixel inward changes nothing") << quint8(0) << big << 197 << 300 << kStart << kLength << "right";
    // 50 pixels would be 5000 sectors, below both the engine's minimum of 8000 and the 15000 in
    // use; the larger of the two holds.
    QTest::newRow("right edge shrinks no further than the used size") << quint8(0) << big << 197 << 151 << kStart << qint64(15000) << "right";
    // Pixel 51 is 50 past the first one, so the start is 5000. The end stays at sector 30000,
    // which makes the length 25000.
    QTest::newRow("left edge grows by the neighbour's scale") << quint8(0) << big << 2 << 51 << qint64(5000) << qint64(25000) << "left";
    QTest::newRow("left edge near the pixel limit starts on the boundary") << quint8(0) << big << 2 << 2 << qint64(0) << qint64(30000) << "left";
    QTest::newRow("left edge shrinks") << quint8(0) << big << 2 << 151 << qint64(15000) << qint64(15000) << "left";
    // The narrowest width is 81 pixels, or 8100 sectors. The end keeps its place, so the start
    // stops at 30000 - 8100 = 21900.
    QTest::newRow("left edge stops at the minimum drag width") << quint8(0) << big << 2 << 290 << qint64(21900) << qint64(8100) << "left";
    // Pixel 100 of the block is 201 in the bar. Released at 251 the block shifts by 50 pixels, or
    // 5000 sectors, with its length unchanged.
    QTest::newRow("whole block moves right") << quint8(0) << big << 100 << 251 << qint64(15000) << kLength << "whole";
    // However far the pointer goes, the start stops at 40000 - 20000, and at 0 in the row after
    // this.
    QTest::newRow("whole block at the right limit ends on the boundary") << quint8(0) << big << 100 << 900 << qint64(20000) << kLength << "whole";
    QTest::newRow("whole block at the left limit starts on the boundary") << quint8(0) << big << 100 << -500 << qint64(0) << kLength << "whole";
    // A boot partition keeps its start. The left edge and a whole move would change it, the right
    // edge does not.
    QTest::newRow("boot: the left edge stays") << boot << big << 2 << 51 << kStart << kLength << "none";
    QTest::newRow("boot: the right edge still resizes") << boot << big << 197 << 350 << kStart << qint64(24900) << "right";
    QTest::newRow("boot: the whole block stays") << boot << big << 100 << 251 << kStart << kLength << "none";
}

void TestDiskWidget::drag()
{
    QFETCH(quint8, attributes);
    QFETCH(quint64, maxLength);
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QString, kind);
    Drag d = makeDragBlock(attributes, maxLength);
    QVERIFY(d.block);
    CDiskWidget *b = d.block;
    QVERIFY(b->m_resizable);
    QCOMPARE(b->geometry(), QRect(kLeft, kTop, 200, 55));
    QSignalSpy changed(b, &CDiskWidget::Changed);
    QSignalSpy applied(b, &CDiskWidget::ApplyChanged);

    const QPoint press(pressX, 20);
    sendMouse(b, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The first move arrives where the button went down and decides the kind of drag.
    sendMouse(b, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    // The release point is given in the bar, and b->x() turns it into the block's coordinates.
    // This move can shift the block, so the release further down subtracts x() afresh.
    sendMouse(b, QEvent::MouseMove, QPoint(releaseX - b->x(), 20), Qt::NoButton, Qt::LeftButton);

    QCOMPARE(b->getStart(), start);
    QCOMPARE(b->getLength(), length);
    QCOMPARE(b->isResizingLeft(), kind == "left");
    QCOMPARE(b->isResizingRight(), kind == "right");
    QCOMPARE(b->isMovedWhole(), kind == "whole");
    if (kind == "none") {
        QVERIFY(changed.isEmpty());
        QCOMPARE(b->cursor().shape(), Qt::OpenHandCursor);
    } else {
        // Changed is sent even when the values stay the same, as in the row with one pixel inward.
        // The used size it carries stays at 15000 through the drag.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(1).toLongLong(), start);
        QCOMPARE(changed.last().at(2).toLongLong(), length);
        QCOMPARE(changed.last().at(3).toLongLong(), kLength - kFree);
    }

    sendMouse(b, QEvent::MouseButtonRelease, QPoint(releaseX - b->x(), 20), Qt::LeftButton, Qt::NoButton);
    // The release reports once, also when nothing could be dragged.
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.at(0).at(1).toLongLong(), start);
    QCOMPARE(applied.at(0).at(2).toLongLong(), length);
    // The record handed to the dialogs carries the dragged values.
    QCOMPARE(qint64(b->getPartitionInfo()->StartingOffset), start);
    QCOMPARE(qint64(b->getPartitionInfo()->PartitionLength), length);
}

void TestDiskWidget::dragKindFollowsThePress_data()
{
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("releaseX");  // in the bar; also where the first move lands
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("kind");

    // A quick hand: the first move event already lies outside the handle pressed.
    QTest::newRow("right handle, first move past it") << 197 << 350 << kStart << qint64(24900) << "right";
    QTest::newRow("left handle, first move past it") << 2 << 51 << qint64(5000) << qint64(25000) << "left";
    QTest::newRow("right handle, first move inward over the middle") << 197 << 251 << kStart << qint64(15000) << "right";
    // Pressed in the middle, the first move lands where the right handle was.
    QTest::newRow("middle, first move onto the right handle") << 100 << 297 << qint64(19600) << kLength << "whole";
}

void TestDiskWidget::dragKindFollowsThePress()
{
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(QString, kind);
    Drag d = makeDragBlock(0, 100000);
    QVERIFY(d.block);
    CDiskWidget *b = d.block;

    sendMouse(b, QEvent::MouseButtonPress, QPoint(pressX, 20), Qt::LeftButton, Qt::LeftButton);
    // This single move both settles the kind of drag and applies it, so the kind has to come from
    // the press point and not from where the move lands.
    sendMouse(b, QEvent::MouseMove, QPoint(releaseX - b->x(), 20), Qt::NoButton, Qt::LeftButton);

    QCOMPARE(b->isResizingLeft(), kind == "left");
    QCOMPARE(b->isResizingRight(), kind == "right");
    QCOMPARE(b->isMovedWhole(), kind == "whole");
    QCOMPARE(b->getStart(), start);
    QCOMPARE(b->getLength(), length);
}

void TestDiskWidget::wholeDragBackToStartIsRefused()
{
    Drag d = makeDragBlock(0, 100000);
    QVERIFY(d.block);
    CDiskWidget *b = d.block;
    QSignalSpy changed(b, &CDiskWidget::Changed);
    sendMouse(b, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    // The block goes 50 pixels to the right, from x 101 to 151, so the pressed place, 201 in the
    // bar, is now pixel 50 of the block.
    sendMouse(b, QEvent::MouseMove, QPoint(150, 20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QVERIFY(b->isMovedWhole());
    // Back to the pixel where the drag began: in the block's new place that is 50 to the left.
    sendMouse(b, QEvent::MouseMove, QPoint(50, 20), Qt::NoButton, Qt::LeftButton);
    // The way back sends no second Changed; the move is marked as refused instead.
    QCOMPARE(changed.size(), 1);
    QVERIFY(!b->isMovedWhole());
    QVERIFY(b->isMoveRefused());
    // A press keeps the refusal; a plain move over the middle clears it.
    sendMouse(b, QEvent::MouseButtonRelease, QPoint(50, 20), Qt::LeftButton, Qt::NoButton);
    sendMouse(b, QEvent::MouseButtonPress, QPoint(100, 20), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(b->isMoveRefused());
    // Moves without a button reach the block only once the pointer entered it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(b, &enter);
    sendMouse(b, QEvent::MouseMove, QPoint(100, 20), Qt::NoButton, Qt::NoButton);
    QVERIFY(!b->isMoveRefused());
}

void TestDiskWidget::newPartitionHasNoUpperLimit()
{
    EngineFixture f;
    f.engine.addDisk(0, 1ull << 30);
    QVERIFY(f.load());
    f.engine.actionMask = 0;
    QWidget parent;
    parent.resize(600, 80);
    parent.show();
    auto *b = new CDiskWidget(0, &parent, false);
    // Set before the record goes in, because it makes the block resizable although the action mask
    // is empty.
    b->m_isNewPartition = true;
    b->setPartitionInfo(FakeEngine::record(0, 0, kStart, 100, PSI_NTFS));
    QVERIFY(b->m_resizable);
    // The record's 100 sectors are raised to the minimum of 16065. A maximum of 0 stands for no
    // limit.
    QCOMPARE(b->getLength(), qint64(16065));
    QCOMPARE(b->getMinLength(), qint64(16065));
    QCOMPARE(b->getMaxLength(), qint64(0));

    b->setScale(100.0);
    b->setPosition(kLeft, kTop);
    b->setBoundary(0, 400000);
    b->setPixelRange(1, 590);
    b->show();
    // Three pixels from the right end, the same handle as pixel 197 in a block 200 wide.
    const QPoint press(b->width() - 3, 20);
    sendMouse(b, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(b, QEvent::MouseMove, press, Qt::NoButton, Qt::LeftButton);
    sendMouse(b, QEvent::MouseMove, QPoint(450 - b->x(), 20), Qt::NoButton, Qt::LeftButton);
    QVERIFY(b->isResizingRight());
    // A maximum of 0 taken as a real cap would hold the length down. The exact length also depends
    // on the scale of the space to the right, so a lower bound is enough here.
    QVERIFY(b->getLength() > 30000);
}

void TestDiskWidget::releaseAlwaysReports()
{
    // The bar decides what a release means; the block reports every one, whatever the button.
    CDiskWidget block(0, nullptr, false);
    QSignalSpy applied(&block, &CDiskWidget::ApplyChanged);
    QSignalSpy right(&block, &CDiskWidget::RClickedMe);
    sendMouse(&block, QEvent::MouseButtonPress, QPoint(3, 3), Qt::RightButton, Qt::RightButton);
    sendMouse(&block, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::RightButton, Qt::NoButton);
    // A right click has its own signal and sends ApplyChanged as well, without leaving the block
    // in a dragged state.
    QCOMPARE(right.size(), 1);
    QCOMPARE(applied.size(), 1);
    QVERIFY(!block.isDragged());
}

TESSARY_TEST_CLASS(TestDiskWidget)
#include "TestDiskWidget.moc"
