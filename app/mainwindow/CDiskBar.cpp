/*
 * Turns a disk's partition records into a row of blocks scaled to the bar's width, and turns mouse
 * actions on a block into selection signals, engine operations or new free blocks. setDisk builds
 * the blocks and the sector totals, then layoutWidgets takes a scale from computeScale and places
 * them. WidgetFocused has to run before a drag can have effect: it sets m_focused and its two
 * neighbours, which WidgetChanged adjusts and WidgetApply reads. Slots look a block up by its
 * getIndex() id, which is not the record index that the table uses.
 */
#include "CDiskBar.h"

#include "CDiskBarLabel.h"
#include "CDiskWidget.h"
#include "CErrorDialog.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QFont>

CDiskBar::CDiskBar(QWidget *parent)
    : QFrame(parent)
{
    // The caption is as wide as the whole desktop, so it needs no resizing when the bar grows. Its
    // height of 19 is read back by layoutWidgets to place the blocks below it.
    m_label = new CDiskBarLabel(this);
    m_label->setGeometry(0, 0, QApplication::desktop()->width(), 19);
    connect(m_label, &CDiskBarLabel::FocusMe, this, &CDiskBar::BarLabelFocused);
    connect(m_label, &CDiskBarLabel::RClickedMe, this, &CDiskBar::BarLabelRClicked);

    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(G_DiskBarBackgroundColor, Qt::SolidPattern));
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1000, 80);
}

// The blocks are children of the bar through setParent, so Qt deletes them with it.
CDiskBar::~CDiskBar() = default;

void CDiskBar::setLabelText(const QString &text)
{
    QFont font = m_label->font();
    // 75 is QFont::Bold on the weight scale of Qt 5.
    font.setWeight(75);
    m_label->setFont(font);
    m_label->setText(text);
}

// Must run once per block: a second call would connect the signals again and run each slot twice,
// queuing a drag twice.
void CDiskBar::connectWidget(CDiskWidget *w)
{
    connect(w, &CDiskWidget::FocusMe, this, &CDiskBar::WidgetFocused);
    connect(w, &CDiskWidget::RClickedMe, this, &CDiskBar::WidgetRClicked);
    connect(w, &CDiskWidget::Changed, this, &CDiskBar::WidgetChanged);
    connect(w, &CDiskWidget::ApplyChanged, this, &CDiskBar::WidgetApply);
}

// Rebuilds the bar from scratch. Old blocks, the selection and the totals are dropped first, so
// nothing staged in the bar survives a call. With no records the bar ends up empty and
// m_firstSector keeps its former value.
void CDiskBar::setDisk(int disk, QVector<PartitionInfo> records)
{
    m_diskInfo = G_PVL;
    m_disk = disk;
    // The caption sends this number with FocusMe, and BarLabelFocused compares it with m_disk.
    m_label->m_disk = disk;
    // Sectors per cylinder, for example 255 tracks * 63 sectors = 16065, which is also the value
    // kept when there is no engine. computeScale uses it as the size up to which a free block is
    // left out.
    if (m_diskInfo)
        m_cylinder = qint64(quint32(m_diskInfo->getTracksPerCylinder(disk) * m_diskInfo->getSectorsPerTrack(disk)));

    // This can run inside a slot called by one of these blocks (WidgetApply, rebuildFromCache,
    // setDisk), so the blocks may only be deleted once control is back in the event loop.
    for (CDiskWidget *w : qAsConst(m_widgets))
        w->deleteLater();
    m_widgets.clear();
    m_focused = nullptr;
    m_prevBlock = nullptr;
    m_nextBlock = nullptr;
    m_totalSectors = 0;
    m_endSector = 0;

    m_recordCount = records.size();
    if (!records.isEmpty())
        m_firstSector = qint64(records.at(0).StartingOffset);

    bool firstLogicalSeen = false;
    for (int i = 0; i < records.size(); ++i) {
        const PartitionInfo &record = records.at(i);
        // The largest end so far, so the result doesn't depend on the order of the records.
        // WidgetApply fills up to here when the last block shrinks.
        m_endSector = qMax(m_endSector, qint64(record.StartingOffset + record.PartitionLength));
        G_LogInfo.debug(QStringLiteral("\r\n===========CDiskBar::setDisk() [PartionNum]:%1==========").arg(i));
        G_LogInfo.debug(QStringLiteral("CDiskBar::setDisk() [StartingOffset]:%1").arg(record.StartingOffset));
        G_LogInfo.debug(QStringLiteral("CDiskBar::setDisk() [PartitionLength]:%1").arg(record.PartitionLength));
        G_LogInfo.debug(QStringLiteral("CDiskBar::setDisk() [PartitionType]:%1").arg(record.PartitionType));

        CDiskWidget *w = new CDiskWidget(disk, nullptr, false);
        w->setRecordIndex(i);
        w->setPartitionInfo(record);
        w->resetBoundary();

        // The first flag of setLogicalEdges marks the first logical block, the second a logical
        // block followed by one that is not logical. For primary, logical, logical, primary the
        // two logical blocks get (true, false) and (false, true). A lone logical block before a
        // primary one gets (true, false) and then (true, true), which is why isFirstLogical is
        // passed on.
        bool isFirstLogical = false;
        if (!firstLogicalSeen && w->isLogical()) {
            firstLogicalSeen = true;
            isFirstLogical = true;
            w->setLogicalEdges(true, false);
        }
        if (i + 1 < records.size() && !(records.at(i + 1).PartitionClass & PC_Logical) && w->isLogical())
            w->setLogicalEdges(isFirstLogical, true);

        w->setParent(this);
        w->resetBoundary();
        m_widgets.append(w);
        connectWidget(w);
        m_totalSectors += w->getLength();
    }
    layoutWidgets();
}

// Reaches only the blocks present now. The setting isn't stored in the bar, so it has to be made
// again after setDisk.
void CDiskBar::setResizable(bool resizable)
{
    for (CDiskWidget *w : qAsConst(m_widgets))
        w->m_resizable = resizable;
}

void CDiskBar::setEditable(bool editable)
{
    // Kept in the bar too, because WidgetFocused marks a block and works out its drag limits only
    // while this is set.
    m_editable = editable;
    for (CDiskWidget *w : qAsConst(m_widgets))
        w->setEditable(editable);
}

// Returns the former mode, so a caller can switch for a while and then put it back.
bool CDiskBar::setApplyToEngine(bool on)
{
    const bool previous = m_applyToEngine;
    m_applyToEngine = on;
    return previous;
}

// Takes ownership of the block by making it a child of the bar. Position -1 appends.
// m_totalSectors is not changed and nothing is laid out, so the caller has to run layoutWidgets
// afterwards.
void CDiskBar::addWidget(CDiskWidget *w, int pos)
{
    w->setParent(this);
    w->resetBoundary();
    if (pos == -1)
        m_widgets.append(w);
    else
        m_widgets.insert(pos, w);
    connectWidget(w);
}

// Works out the sectors per pixel for the wide blocks, and also deletes free blocks of at most one
// cylinder. A block that would be under 10 pixels gets 10 fixed pixels, and its width and sectors
// leave the sum. With W = 1000, T = 1000000 and one block of 4000 sectors (4 pixels), W becomes
// 990, T 996000 and the scale about 1006.
double CDiskBar::computeScale()
{
    int W = width() - 1;
    qint64 T = m_totalSectors;
    // A bar with no room or a disk with nothing in it has no scale; nothing is laid out.
    if (W <= 0 || T <= 0) {
        m_scale = 0;
        return m_scale;
    }
    const double s0 = double(T) / W;
    // The loop runs over a copy because blocks are removed from m_widgets on the way.
    const QList<CDiskWidget *> snapshot = m_widgets;
    for (CDiskWidget *w : snapshot) {
        if (w->isFreeSpace() && w->getLength() <= m_cylinder) {
            m_widgets.removeOne(w);
            // The selection and its neighbours may point at the block about to be deleted, so they
            // are cleared first.
            if (m_focused == w)
                m_focused = nullptr;
            if (m_prevBlock == w)
                m_prevBlock = nullptr;
            if (m_nextBlock == w)
                m_nextBlock = nullptr;
            delete w;
            G_LogInfo.debug(QStringLiteral("Remove One!!!"));
        } else if (double(w->getLength()) / s0 < 10.0) {
            W = int(W - 10.0);
            T -= w->getLength();
        }
    }
    // Many narrow blocks can use up all the width. The scale is then 0, and layoutWidgets gives
    // each block its fixed width.
    m_scale = W > 0 ? double(T) / W : 0;
    return m_scale;
}

void CDiskBar::layoutWidgets()
{
    const int labelHeight = m_label->height();
    // Splits the spare height evenly above and below the blocks: for a height of 80 and a caption
    // of 19 this is (80 - 19 - 55) * 0.5 + 19 = 22.
    const int y = int((height() - labelHeight - 55.0) * 0.5 + labelHeight);
    int x = 1;
    // Has to come before the loop, since it may delete blocks from m_widgets.
    const double S = computeScale();
    if (width() - 1 <= 0 || m_totalSectors <= 0)
        return;
    for (CDiskWidget *w : qAsConst(m_widgets)) {
        const double length = double(w->getLength());
        // Only the block's own scale changes; those of its neighbours, taken when it was
        // selected, stay for the drag under way.
        const double leftScale = w->leftScale();
        const double rightScale = w->rightScale();
        // A scale of length / 10 makes the block 10 pixels wide, matching what computeScale set
        // aside: 4000 sectors at 400 per pixel. The same rule covers S = 0.
        w->setScale(S > 0 && length / S >= 10.0 ? S : length / 10.0);
        w->setLeftScale(leftScale);
        w->setRightScale(rightScale);
        w->setPosition(x, y);
        x += w->width();
        w->show();
    }
}

// Selects the block with this id, sets how far it may be dragged, and reports the selection with
// FocusWidget. An empty bar reports position 0, and an unknown id the number of blocks. In a bar
// that isn't editable only the caption style and the signal remain.
void CDiskBar::WidgetFocused(int id)
{
    m_label->setSelectedStyle();
    if (m_widgets.isEmpty()) {
        emit FocusWidget(m_disk, 0);
        return;
    }
    int i = 0;
    while (i < m_widgets.size() && m_widgets.at(i)->getIndex() != id)
        ++i;
    if (i == m_widgets.size()) {
        emit FocusWidget(m_disk, i);
        return;
    }
    if (m_editable) {
        if (m_focused) {
            m_focused->m_selected = false;
            m_focused->repaint();
        }
        CDiskWidget *w = m_widgets.at(i);
        m_focused = w;
        w->m_selected = true;
        m_prevBlock = nullptr;
        m_nextBlock = nullptr;

        // The limits begin as the block's own and reach to the far end of a free neighbour, in
        // sectors and in pixels alike. A free neighbour already shrunk to length 0 has no room to
        // give and is passed over.
        qint64 minStart = w->boundaryMin();
        int pixelLeft = w->pixelLeft();
        if (i > 0) {
            m_prevBlock = m_widgets.at(i - 1);
            if (m_prevBlock->isFreeSpace() && m_prevBlock->getLength() != 0) {
                minStart = m_prevBlock->boundaryMin();
                pixelLeft = m_prevBlock->pixelLeft();
            }
            // Taken from any kind of neighbour, since each block can have a scale of its own.
            w->setLeftScale(m_prevBlock->scale());
        }
        qint64 maxEnd = w->boundaryMax();
        int pixelRight = w->pixelRight();
        if (i < m_widgets.size() - 1) {
            m_nextBlock = m_widgets.at(i + 1);
            if (m_nextBlock->isFreeSpace() && m_nextBlock->getLength() != 0) {
                maxEnd = m_nextBlock->boundaryMax();
                pixelRight = m_nextBlock->pixelRight();
            }
            w->setRightScale(m_nextBlock->scale());
        }
        w->setBoundary(minStart, maxEnd);
        w->setPixelRange(pixelLeft, pixelRight);
        w->repaint();
    }
    // The table and the dialogs read the position as a record index. Small free regions have
    // no block, so a block's place in the bar can be lower than its record's place.
    const int record = m_widgets.at(i)->recordIndex();
    // A block with a negative record index reports its place in the bar instead.
    emit FocusWidget(m_disk, record >= 0 ? record : i);
}

void CDiskBar::WidgetRClicked(int)
{
    emit RClickedWidget(m_disk, QCursor::pos());
}

// Keeps free neighbours flush with the selected block as it changes. The values come from
// m_focused, not from the arguments; other neighbours are left alone, and WidgetApply fills the
// gaps beside them.
void CDiskBar::WidgetChanged(int id, qint64, qint64, qint64)
{
    if (m_focused && m_focused->getIndex() == id) {
        const QRect focusedRect = m_focused->geometry();
        if (m_prevBlock && m_prevBlock->isFreeSpace()) {
            // The left neighbour keeps its start and ends where the block begins: start 100 and a
            // block now at 300 give length 200.
            m_prevBlock->setLength(m_focused->getStart() - m_prevBlock->getStart());
            QRect r = m_prevBlock->geometry();
            r.setRight(focusedRect.left() - 1);
            m_prevBlock->setGeometry(r.isValid() ? r : QRect());
        }
        if (m_nextBlock && m_nextBlock->isFreeSpace()) {
            // The old start must be read before setStart. The right neighbour's end stays put:
            // with start 1000, length 500 and a block now ending at 1200, it gets start 1200 and
            // length 500 + (1000 - 1200) = 300.
            const qint64 oldStart = m_nextBlock->getStart();
            const qint64 newStart = m_focused->getStart() + m_focused->getLength();
            m_nextBlock->setStart(newStart);
            m_nextBlock->setLength(m_nextBlock->getLength() + (oldStart - newStart));
            QRect r = m_nextBlock->geometry();
            r.setLeft(focusedRect.right() + 1);
            m_nextBlock->setGeometry(r.isValid() ? r : QRect());
        }
    }
    repaint();
}

// Drops what the blocks show and builds them again from the engine's cached lists. Without an
// engine, or with a disk number outside the lists, the bar stays as it is.
void CDiskBar::rebuildFromCache()
{
    if (!m_diskInfo)
        return;
    const QVector<QVector<PartitionInfo>> lists = m_diskInfo->getDiskPartList();
    if (m_disk >= 0 && m_disk < lists.size())
        setDisk(m_disk, lists.at(m_disk));
}

// Covers the sectors from start up to, but not including, end. The block has no parent until
// addWidget takes it over.
CDiskWidget *CDiskBar::makeFreeBlock(qint64 start, qint64 end)
{
    CDiskWidget *w = new CDiskWidget(m_disk, nullptr, true);
    w->setLength(end - start);
    w->setUsedSize(0);
    w->setStart(start);
    w->setNameText(QString());
    w->resetBoundary();
    return w;
}

// Ends a drag. In engine mode it queues the change or rebuilds the bar, and returns before the
// staging part below. In staging mode it puts free blocks into the gaps the drag left.
void CDiskBar::WidgetApply(int id, qint64, qint64, qint64)
{
    if (m_applyToEngine) {
        if (!m_focused)
            return;
        if (!m_focused->isDragged()) {
            // Not a drag, so there is nothing to queue; a refused move still needs the bar redrawn
            // from the cache.
            if (m_focused->isMoveRefused())
                UpdateDisk();
            return;
        }
        // A drag the limits undid: nothing is queued, and the bar shows the block as it stands.
        if (m_focused->isUnchangedSincePress()) {
            UpdateDisk();
            return;
        }
        // With the queue full, the dragged block must go back to its cached place, or the bar
        // would show a change that was never queued.
        if (m_diskInfo && m_diskInfo->OpGetPendingCount() >= kMaxPendingOperations) {
            CErrorDialog box(QStringLiteral(":images/icon_Confirm.png"), tr("Apply Operations"), tr("Apply failed"),
                             tr("You have pending 20 actions, can't pending actions again, Press Close to exit."),
                             tr("Close"));
            box.exec();
            rebuildFromCache();
            repaint();
            return;
        }
        if (!RaiseAction(m_focused))
            G_LogInfo.info(QStringLiteral("CDiskBar RaiseAction() FAILED"));
        return;
    }

    if (m_focused && m_focused->getIndex() == id && m_focused->isDragged()) {
        const qint64 s = m_focused->getStart();
        const qint64 e = s + m_focused->getLength();

        // If a block at 1000 to 5000 now spans 2000 to 4000 between two partitions, the left gap
        // becomes a free block from 1000 to 2000 and the right one from 4000 to 5000. A free
        // neighbour needs no new block, as WidgetChanged has already stretched it.
        CDiskWidget *created = nullptr;
        if (m_prevBlock && !m_prevBlock->isFreeSpace() && m_prevBlock->getStart() + m_prevBlock->getLength() < s)
            created = makeFreeBlock(m_prevBlock->getStart() + m_prevBlock->getLength(), s);
        else if (!m_prevBlock && s > m_firstSector)
            created = makeFreeBlock(m_firstSector, s);
        if (created) {
            addWidget(created, m_widgets.lastIndexOf(m_focused));
            m_prevBlock = created;
        }
        if (m_prevBlock)
            m_prevBlock->resetBoundary();

        created = nullptr;
        // Looked up only after the left insertion, which moves the selected block one place on.
        int rightPos = m_widgets.lastIndexOf(m_focused) + 1;
        if (m_nextBlock && !m_nextBlock->isFreeSpace() && e < m_nextBlock->getStart() - 1) {
            created = makeFreeBlock(e, m_nextBlock->getStart());
        } else if (!m_nextBlock && e < m_endSector) {
            created = makeFreeBlock(e, m_endSector);
            // No right neighbour means the selected block is the last one, so the new block is
            // appended.
            rightPos = -1;
        }
        if (created) {
            addWidget(created, rightPos);
            m_nextBlock = created;
        }
        if (m_nextBlock)
            m_nextBlock->resetBoundary();
    }
    // The layout also removes a new free block of at most one cylinder and clears the neighbour
    // pointer to it.
    layoutWidgets();
    repaint();
}

// Queues the drag of this block in the engine and returns true only if the engine answers 0. The
// end position is exclusive: start 2000 and length 1000 give 3000. A block neither moved nor
// resized returns false.
bool CDiskBar::RaiseAction(CDiskWidget *w)
{
    const PartitionInfo *info = w->getPartitionInfo();
    const int disk = int(info->disk_num);
    const int part = int(info->part_num);
    const quint64 startPos = quint64(w->getStart());
    const quint64 endPos = startPos + quint64(w->getLength());
    G_LogInfo.debug(QStringLiteral("CDiskBar RaiseAction() [disk_num]%1").arg(disk));
    G_LogInfo.debug(QStringLiteral("CDiskBar RaiseAction() [part_num]%1").arg(part));
    G_LogInfo.debug(QStringLiteral("CDiskBar RaiseAction() [startPos]%1").arg(startPos));
    G_LogInfo.debug(QStringLiteral("CDiskBar RaiseAction() [endPos]%1").arg(endPos));

    int rc;
    if (w->isMovedWhole()) {
        G_LogInfo.debug(QStringLiteral("Add Move Action"));
        if (!m_diskInfo)
            return false;
        rc = m_diskInfo->OpAddMove(disk, part, startPos, endPos);
    } else if (w->isResizingLeft() || w->isResizingRight()) {
        G_LogInfo.debug(QStringLiteral("Add Resize Action"));
        if (!m_diskInfo)
            return false;
        rc = m_diskInfo->OpAddResize(disk, part, startPos, endPos);
    } else {
        return false;
    }
    if (rc != 0)
        return false;
    G_LogInfo.info(QStringLiteral("CDiskBar RaiseAction() SUCCEED"));
    return true;
}

void CDiskBar::UpdateDisk()
{
    if (m_disk < 0)
        return;
    rebuildFromCache();
}

// Follows a selection made in the table. The record index is turned into a block id for
// WidgetFocused, which then sends FocusWidget. For another disk only the caption changes.
void CDiskBar::WidgetFocusedIndex(int disk, int pos)
{
    if (disk == m_disk) {
        // pos is a record index (a table row).
        for (CDiskWidget *w : qAsConst(m_widgets)) {
            if (w->recordIndex() == pos && pos >= 0) {
                WidgetFocused(w->getIndex());
                return;
            }
        }
        // A free region too small to have a block: nothing to select here, but the table's
        // row and the information bar still follow the record.
        if (pos >= 0 && pos < m_recordCount) {
            m_label->setSelectedStyle();
            if (m_focused) {
                m_focused->m_selected = false;
                m_focused->repaint();
            }
            emit FocusWidget(m_disk, pos);
        }
    } else {
        m_label->setNormalStyle();
    }
}

// Selecting the whole disk takes the highlight off the selected block, but m_focused keeps
// pointing at it.
void CDiskBar::BarLabelFocused(int disk)
{
    if (disk == m_disk) {
        m_label->setSelectedStyle();
        if (m_focused) {
            m_focused->m_selected = false;
            m_focused->repaint();
        }
    } else {
        m_label->setNormalStyle();
    }
}

void CDiskBar::BarLabelRClicked()
{
    emit RClickedBarLabel(m_disk, QCursor::pos());
}

void CDiskBar::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
}
