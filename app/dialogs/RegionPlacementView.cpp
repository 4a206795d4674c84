/*
 * Keeps an edit block, four size entries and a disabled preview bar in step with a placement that
 * the caller owns and passes to each call. A typed value changes the placement first, then the
 * caller's placeBlocks moves the blocks, and last the entries are rewritten from the result. The
 * edit block and the entries must be set up before the typing methods run, because these use them
 * without a null check.
 */
#include "RegionPlacementView.h"

#include "CDiskBar.h"
#include "CDiskBarLabel.h"
#include "CDiskSpinBox.h"
#include "CDiskWidget.h"
#include "RegionPlacement.h"

#include <QComboBox>
#include <QFrame>

#include <utility>

namespace {

// Sectors of 512 bytes: 2097152 of them make 1073741824 bytes.
const qint64 kSectorsPerGB = 2097152;

} // namespace

CDiskBar *RegionPlacementView::makePreviewBar(QFrame *frame, int disk, const QVector<PartitionInfo> &records,
                                              int record, const QString &caption)
{
    m_bar = new CDiskBar(frame);
    m_bar->setMaximumWidth(frame->width());
    m_bar->setDisk(disk, records);
    m_bar->setResizable(false);
    m_bar->setLabelText(caption);
    // A disabled widget gets no mouse or keyboard input, so the bar only displays.
    m_bar->setEnabled(false);
    m_bar->m_label->setSelectedStyle();
    // Remembers the first block that shows the record. When none matches, m_barBlock is not set
    // here; showOnBar and setUnit both accept a null one.
    for (CDiskWidget *w : qAsConst(m_bar->m_widgets)) {
        if (w->recordIndex() == record) {
            m_barBlock = w;
            w->m_selected = true;
            break;
        }
    }
    return m_bar;
}

// stripWidth is in pixels. It limits where positionEditBlock puts the block and how far
// moveEditBlock lets it range.
void RegionPlacementView::setEditBlock(CDiskWidget *block, int stripWidth)
{
    m_editBlock = block;
    m_stripWidth = stripWidth;
}

void RegionPlacementView::makeEntries(QWidget *const (&holders)[4], const RegionPlacement &place, qint64 lengthMinimum,
                                      qint64 lengthMaximum)
{
    // Chosen once from the starting length for all four entries: 2097152 sectors give unit 2,
    // 2097151 give unit 1.
    const int unit = place.length() >= kSectorsPerGB ? 2 : 1;
    for (int i = 0; i < 4; ++i)
        m_entries[i] = new CDiskSpinBox(holders[i], unit);
    m_entries[0]->setDiskRange(0, place.span());
    m_entries[0]->setDiskSize(place.length());
    m_entries[0]->setEnabled(false);
    lengthEntry()->setDiskRange(lengthMinimum, lengthMaximum);
    lengthEntry()->setDiskSize(place.length());
    showRoom(place);
    showSpaces(place);
}

QVector<CDiskSpinBox *> RegionPlacementView::entries() const
{
    return {m_entries[0], m_entries[1], m_entries[2], m_entries[3]};
}

void RegionPlacementView::typeLength(RegionPlacement &place, qint64 length,
                                     const std::function<void()> &placeBlocks) const
{
    // Without the focus the value was not typed here, so the placement stays as it is and only the
    // entries are refreshed.
    if (lengthEntry()->hasFocus()) {
        const bool startMoved = place.setLength(length);
        // The left mark is set when the start gave way, the right one when the end took the
        // change.
        m_editBlock->setChangeMarks(startMoved, !startMoved, false);
        placeBlocks();
    }
    // A new length changes the room, so the ranges are renewed before the spaces are written. With
    // span 1000, going from length 400 to 700 lowers both maxima from 600 to 300.
    showRoom(place);
    showSpaces(place);
}

void RegionPlacementView::typeBefore(RegionPlacement &place, qint64 sectors,
                                     const std::function<void()> &placeBlocks) const
{
    typeSpace(beforeEntry(), [&] { place.setBefore(sectors); }, place, placeBlocks);
}

void RegionPlacementView::typeAfter(RegionPlacement &place, qint64 sectors,
                                    const std::function<void()> &placeBlocks) const
{
    typeSpace(afterEntry(), [&] { place.setAfter(sectors); }, place, placeBlocks);
}

// Shared by typeBefore and typeAfter. change must alter the same object that place refers to,
// because place is read again after it has run.
void RegionPlacementView::typeSpace(CDiskSpinBox *entry, const std::function<void()> &change,
                                    const RegionPlacement &place, const std::function<void()> &placeBlocks) const
{
    if (entry->hasFocus()) {
        change();
        // The length stays: the partition moves as a whole.
        m_editBlock->setChangeMarks(false, false, true);
        placeBlocks();
    }
    // An unchanged length means unchanged room, so the ranges need no update here.
    showSpaces(place);
}

void RegionPlacementView::showRoom(const RegionPlacement &place) const
{
    // Either space may take all the room, so both entries get the same maximum.
    beforeEntry()->setDiskRange(0, place.room());
    afterEntry()->setDiskRange(0, place.room());
}

void RegionPlacementView::showSpaces(const RegionPlacement &place) const
{
    // The entry the user types in shows what was typed; written again at every key, "0.15"
    // would become "0.00" at its first key. It is written only when the value was cut back.
    const std::pair<CDiskSpinBox *, qint64> shown[] = {{beforeEntry(), place.before()}, {afterEntry(), place.after()}};
    for (const auto &[entry, sectors] : shown) {
        // If 500 is typed but the placement holds it to 300, the entry differs from the placement
        // and is rewritten even with the focus.
        if (!entry->hasFocus() || entry->diskSize() != sectors)
            entry->setDiskSize(sectors);
    }
}

void RegionPlacementView::positionEditBlock(const RegionPlacement &place) const
{
    // Keeps a small block within reach at the right end of the strip. With a strip of 300 pixels
    // and x at 295, only 5 pixels remain, so x becomes 291 when nothing lies after the partition
    // and 290 when something does.
    int x = m_editBlock->toPixels(place.before());
    if (m_stripWidth - x < 9)
        x = place.after() == 0 ? m_stripWidth - 9 : m_stripWidth - 10;
    m_editBlock->setPosition(x, 0);
}

void RegionPlacementView::moveEditBlock(const RegionPlacement &place) const
{
    // Start, length and boundary are sectors on the disk, while the position and the last range
    // are pixels in the strip.
    m_editBlock->setStart(place.partitionStart());
    m_editBlock->setLength(place.length());
    positionEditBlock(place);
    m_editBlock->setBoundary(place.start(), place.end());
    m_editBlock->setPixelRange(0, m_stripWidth);
}

void RegionPlacementView::showOnBar(const RegionPlacement &place) const
{
    if (!m_barBlock)
        return;
    const qint64 start = place.partitionStart();
    m_barBlock->setStart(start);
    m_barBlock->setLength(place.length());
    // The marks and the used size are read from the edit block, so it must be up to date before
    // this call.
    m_barBlock->setChangeMarks(m_editBlock->isResizingLeft(), m_editBlock->isResizingRight(),
                               m_editBlock->isMovedWhole());
    const int id = m_barBlock->getIndex();
    const qint64 used = m_editBlock->getUsedSize();
    m_bar->WidgetFocused(id);
    m_bar->WidgetChanged(id, start, place.length(), used);
    m_bar->WidgetApply(id, start, place.length(), used);
}

void RegionPlacementView::setUnit(int index) const
{
    // An entry already in that unit raises nothing, so this does not recurse.
    for (CDiskSpinBox *entry : m_entries)
        entry->unitBox()->setCurrentIndex(index);
    for (CDiskWidget *block : {m_editBlock, m_barBlock.data()}) {
        if (!block)
            continue;
        block->m_fixedSizeUnit = true;
        block->setSizeUnit(index);
        // Paints at once instead of waiting for the event loop.
        block->repaint();
    }
}
