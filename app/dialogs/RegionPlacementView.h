#ifndef REGIONPLACEMENTVIEW_H
#define REGIONPLACEMENTVIEW_H

#include "EngineInterface.h"

#include <QPointer>
#include <QVector>

#include <functional>

class CDiskBar;
class CDiskSpinBox;
class CDiskWidget;
class QFrame;
class QString;
class QWidget;
class RegionPlacement;

// What the create and resize dialogs show of a RegionPlacement: four size entries (the length
// the region or partition had, the new length, the space before and the space after), the edit
// block in its strip, and the partition's block on a preview bar of the whole disk. The dialogs
// own the bar and the edit block and make every connection.
class RegionPlacementView
{
public:
    // A bar of the whole disk in frame that previews and never queues; the block of record
    // `record` is marked selected. The bar drops small free blocks, so a region may have none.
    CDiskBar *makePreviewBar(QFrame *frame, int disk, const QVector<PartitionInfo> &records, int record,
                             const QString &caption);
    CDiskWidget *barBlock() const { return m_barBlock; }

    // The block the user drags; the strip's width stands for the whole region.
    void setEditBlock(CDiskWidget *block, int stripWidth);

    // The four entries, one in each holder, all in GB when the length is 1 GiB or more, else in
    // MB. The first keeps showing the length the placement starts with and cannot be edited; the
    // new length may go from lengthMinimum to lengthMaximum.
    void makeEntries(QWidget *const (&holders)[4], const RegionPlacement &place, qint64 lengthMinimum,
                     qint64 lengthMaximum);
    CDiskSpinBox *lengthEntry() const { return m_entries[1]; }
    CDiskSpinBox *beforeEntry() const { return m_entries[2]; }
    CDiskSpinBox *afterEntry() const { return m_entries[3]; }
    QVector<CDiskSpinBox *> entries() const;

    // A value typed into the new-length, space-before or space-after entry. The entries also
    // report the values the dialog shows them, so it is taken only while its entry has the
    // focus; the edit block is marked with the edge that changed (or as moved whole) and
    // placeBlocks() shows the placement on the blocks. The entries always show the result.
    // The new length comes within the dialog's own limits.
    void typeLength(RegionPlacement &place, qint64 length, const std::function<void()> &placeBlocks) const;
    void typeBefore(RegionPlacement &place, qint64 sectors, const std::function<void()> &placeBlocks) const;
    void typeAfter(RegionPlacement &place, qint64 sectors, const std::function<void()> &placeBlocks) const;

    // Either space may take all the room the new length leaves.
    void showRoom(const RegionPlacement &place) const;
    void showSpaces(const RegionPlacement &place) const;

    // The edit block's x for the space before it. A block at the strip's right end would be
    // drawn outside it: it keeps its least width visible and grabbable.
    void positionEditBlock(const RegionPlacement &place) const;
    // The edit block takes the placement's start and length, its place and its drag limits.
    void moveEditBlock(const RegionPlacement &place) const;
    // The bar's block takes the placement and the edit block's change marks; the bar lays out the
    // free blocks around it. The bar is not editable, so nothing is queued.
    void showOnBar(const RegionPlacement &place) const;

    // One unit for every entry and for both blocks' size captions.
    void setUnit(int index) const;

private:
    void typeSpace(CDiskSpinBox *entry, const std::function<void()> &change, const RegionPlacement &place,
                   const std::function<void()> &placeBlocks) const;

    CDiskBar *m_bar = nullptr;
    // The bar may delete and rebuild free blocks, never this one; the pointer guards anyway.
    QPointer<CDiskWidget> m_barBlock;
    CDiskWidget *m_editBlock = nullptr;
    int m_stripWidth = 0;
    CDiskSpinBox *m_entries[4] = {};
};

#endif // REGIONPLACEMENTVIEW_H
