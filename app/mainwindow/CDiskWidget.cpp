/*
 * Draws one partition or free area of a disk bar and turns mouse drags into a new start and length
 * in sectors. setPartitionInfo() loads the record and the permitted actions; scale, position,
 * sector boundary and pixel range then tie sectors to pixels. A press stores the starting state
 * and emits FocusMe, each drag step computes from that stored state and emits Changed, and the
 * release emits ApplyChanged. Because steps never build on each other, rounding errors do not add
 * up during a drag.
 */
#include "CDiskWidget.h"

#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "Globals.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QPixmap>

#include <cstring>
#include <limits>

// Source of the ids that the signals carry. It only counts up, so the id of a deleted block is not
// given out again.
int G_DiskWidgetCounter = 1;

namespace {

const quint8 kBootAttribute = 0x04;

// The length is bounded by the array size because a full array need not end in a zero.
QString letterOf(const PartitionInfo &info)
{
    return QString::fromLatin1(info.DriveLetter, int(strnlen(info.DriveLetter, sizeof info.DriveLetter)));
}

// Counts UTF-16 units, not bytes, and stops at the capacity when the label has no terminator.
QString labelOf(const PartitionInfo &info)
{
    int n = 0;
    const int capacity = int(sizeof info.VolumeLabel / sizeof info.VolumeLabel[0]);
    while (n < capacity && info.VolumeLabel[n] != 0)
        ++n;
    return QString::fromUtf16(info.VolumeLabel, n);
}

// Both handle pictures are made once and shared by every block.
const QPixmap &handlePixmap(bool left)
{
    // Function-local statics are made at the first call, when the application object exists; a
    // QPixmap at namespace scope would be built too early.
    static const QPixmap leftPixmap(G_ImgHandleLeft);
    static const QPixmap rightPixmap(G_ImgHandleRight);
    return left ? leftPixmap : rightPixmap;
}

// Block textures, each read once: thousands of blocks share a handful of pictures.
const QPixmap &sharedTexture(const QString &picture)
{
    // Entries stay for the whole run. A picture that fails to load is kept as a null pixmap and
    // not tried again.
    static QHash<QString, QPixmap> made;
    auto it = made.find(picture);
    if (it == made.end())
        it = made.insert(picture, QPixmap(picture));
    return it.value();
}

// Both corners belong to the rectangle, so x from 0 to 5 is 6 pixels wide.
QRect fromCorners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

CDiskWidget::CDiskWidget(int disk, QWidget *parent, bool isFreeSpace)
    : QFrame(parent)
    , m_isFreeSpace(isFreeSpace)
    , m_boundaryMax(std::numeric_limits<qint64>::max())
    , m_texture(sharedTexture(G_ImgUnallocated))
    , m_id(G_DiskWidgetCounter++)
{
    // The product of two 32-bit words, as the engine gives them, widened afterwards. Without a
    // binding the block takes the common 255 x 63 geometry, as a bar does before setDisk.
    m_cylinder = G_PVL ? qint64(quint32(G_PVL->getTracksPerCylinder(disk) * G_PVL->getSectorsPerTrack(disk))) : 16065;
    // Zeroed arrays read as an empty letter and label until setPartitionInfo() supplies a record.
    std::memset(&m_partInfo, 0, sizeof m_partInfo);
    m_partInfo.PartitionType = PSI_Unallocated;
}

CDiskWidget::~CDiskWidget()
{
    G_LogInfo.debug(QStringLiteral("The %1th DiskWidget Destruct!").arg(m_id));
}

// Order matters: the letter, the type and the free-space flag have to be set before setNameText()
// at the end reads them. m_isNewPartition must already be set by the caller, as it decides whether
// the limits are queried.
void CDiskWidget::setPartitionInfo(const PartitionInfo &info)
{
    m_partInfo = info;
    m_start = qint64(info.StartingOffset);
    m_length = qint64(info.PartitionLength);
    // A length of 1,000,000 sectors with 400,000 free gives 600,000 used, which clampLength()
    // later takes as the smallest size.
    m_usedSize = qint64(info.PartitionLength) - info.FreeSectors;
    m_letter = letterOf(info);
    m_isLogical = info.PartitionClass == PC_Logical;

    setTypeBrush(int(info.PartitionType));

    quint32 mask = 0;
    if (G_PVL && G_PVL->QuerySupportActions(int(info.disk_num), int(info.part_num), &mask) != 0) {
        G_LogInfo.warn(QStringLiteral("CDiskWidget::setPartitionInfo() Failed to QuerySupportActions!"));
        // Whatever the engine left in the mask is not an answer.
        mask = 0;
    }
    m_dragKinds = mask & (AF_Move | AF_Resize);
    // The flag means that some drag is possible, so it is also true for a block that may only
    // move; code that needs a resize asks canResize() as well.
    if (m_dragKinds || m_isNewPartition)
        m_resizable = true;

    if (info.PartitionType == PSI_Unallocated) {
        m_isFreeSpace = true;
    } else {
        m_isFreeSpace = false;
        if (m_isNewPartition) {
            // A new partition is at least one cylinder long and cannot be dragged shorter; no
            // engine limits are queried for it.
            m_length = qMax(m_length, m_cylinder);
            m_minLength = m_cylinder;
        } else if (m_resizable) {
            uint64_t a = 0;
            uint64_t b = 0;
            // The pair is the shortest and the longest length allowed. A missing binding yields -1
            // and is handled like a refused query.
            const int rc = G_PVL ? G_PVL->OpGetPartitionLimits(int(info.disk_num), int(info.part_num), &a, &b) : -1;
            if (rc != 0) {
                G_LogInfo.warn(QStringLiteral("CDiskWidget::setPartitionInfo() Failed to OpGetPartitionLimits!"));
                // A refused query is no answer, whatever the engine left in the pair.
                a = 0;
                b = 0;
            }
            m_maxLength = qint64(b);
            // Without limits a drag would clamp the length to 0 and queue the partition's end;
            // a move needs none.
            if (rc != 0 || m_maxLength <= 0) {
                m_dragKinds &= ~quint32(AF_Resize);
                m_resizable = m_dragKinds != 0;
            }
            // A block that can only move keeps its own length, however short: the bar draws and
            // a move queues that length.
            if (canResize())
                setMinLength(qint64(a));
            else
                m_minLength = qint64(a);
        }
    }
    setNameText(labelOf(info));
}

// Writes the current start and length back first, so the record reflects any drag; other fields
// stay as they were loaded. The pointer leads into this widget and is valid only while the widget
// lives.
PartitionInfo *CDiskWidget::getPartitionInfo()
{
    m_partInfo.StartingOffset = quint64(m_start);
    m_partInfo.PartitionLength = quint64(m_length);
    return &m_partInfo;
}

// Both values are sectors; maxEnd is the first sector past the allowed space, comparable with
// start plus length. An equal pair is accepted, a reversed one stores -1 in both.
void CDiskWidget::setBoundary(qint64 minStart, qint64 maxEnd)
{
    if (maxEnd >= minStart) {
        m_boundaryMin = minStart;
        m_boundaryMax = maxEnd;
    } else {
        m_boundaryMin = -1;
        m_boundaryMax = -1;
        G_LogInfo.debug(QStringLiteral("Zero Partition!"));
    }
}

// Pins the block to its own extent. Start 2048 and length 1000 give the bounds 2048 and 3048, so
// clampStart() can return only 2048.
void CDiskWidget::resetBoundary()
{
    setBoundary(m_start, m_start + m_length);
}

// The pixel counterpart of setBoundary(), in parent coordinates. setPosition() overwrites it with
// the block's own edges, so a wider range has to be set after that call.
void CDiskWidget::setPixelRange(int left, int right)
{
    m_pixelLeft = left;
    m_pixelRight = right;
}

// The scale is in sectors per pixel. It also resets the scales used for growing to the left and
// right, so separate values for the neighbours must follow this call.
void CDiskWidget::setScale(double scale)
{
    m_scale = scale;
    m_leftScale = scale;
    m_rightScale = scale;
}

int CDiskWidget::toPixels(qint64 sectors) const
{
    if (m_scale == 0)
        return 0;
    return int(double(sectors) / m_scale);
}

// A length of 1,000,000 at 2000 sectors per pixel is 500 pixels wide. Without a length or a scale
// the size is invalid.
QSize CDiskWidget::pixelSize() const
{
    if (m_length == 0 || m_scale == 0)
        return QSize(-1, -1);
    return QSize(int(double(m_length) / m_scale), 55);
}

void CDiskWidget::setPosition(int x, int y)
{
    m_pos = QPoint(x, y);
    QSize size = pixelSize();
    // A tiny partition still gets 10 pixels to be seen and clicked, so the width on screen can
    // overstate its length.
    if (size.width() < 10)
        size.setWidth(10);
    m_geometry = QRect(QPoint(x, y), size);
    setGeometry(m_geometry);
    m_pixelLeft = m_geometry.left();
    m_pixelRight = m_geometry.right();
}

// Does what a press does for selection, without a mouse event. FocusMe goes out first, so a
// directly connected slot that clears marks cannot clear the one set here.
void CDiskWidget::selectWidget()
{
    emit FocusMe(m_id);
    if (m_editable)
        m_selected = true;
    setFocus(Qt::OtherFocusReason);
}

void CDiskWidget::setChangeMarks(bool resizingLeft, bool resizingRight, bool movedWhole)
{
    m_resizingLeft = resizingLeft;
    m_resizingRight = resizingRight;
    m_movedWhole = movedWhole;
}

void CDiskWidget::setLogicalEdges(bool first, bool last)
{
    m_firstLogical = first;
    m_lastLogical = last;
}

// Hidden types share the picture of their visible twin, such as 0x17 with 0x07, and FAT12 shares
// the FAT16 one. Types without a case fall to the LinuxExt2 picture.
void CDiskWidget::setTypeBrush(int type)
{
    QString picture;
    switch (type) {
    case 0x01:
    case 0x06:
    case 0x11:
    case 0x16:
        picture = G_ImgFat16;
        break;
    case 0x07:
    case 0x17:
        picture = G_ImgNtfs;
        break;
    case 0x0B:
    case 0x1B:
        picture = G_ImgFat32;
        break;
    case 0xDA:
        picture = G_ImgUnformatted;
        break;
    case 0xDB:
        picture = G_ImgUnallocated;
        break;
    default:
        picture = G_ImgLinuxExt2;
        break;
    }
    m_texture = QBrush(sharedTexture(picture));
}

// Label Data with letter D becomes Data(D:), or Data(*:) for a hidden type; without a letter the
// label stands alone. Free space has no name.
void CDiskWidget::setNameText(const QString &label)
{
    if (m_isFreeSpace) {
        m_name.clear();
        return;
    }
    switch (m_partInfo.PartitionType) {
    case 0x11:
    case 0x16:
    case 0x17:
    case 0x1B:
        // A hidden partition has no usable letter; the mark stays for later texts too.
        if (m_letter.isEmpty())
            m_letter = QStringLiteral("*");
        else
            m_letter[0] = QLatin1Char('*');
        break;
    default:
        break;
    }
    if (m_letter.isEmpty())
        m_name = label;
    else
        m_name = label + QStringLiteral("(") + m_letter.at(0) + QStringLiteral(":)");
}

// With 512-byte sectors, 2048 make one MB and 2097152 one GB. A length of 3145728 reads 1.50 G,
// followed by the type.
QString CDiskWidget::sizeText() const
{
    const QString mb = QString::number(double(m_length) / 2048.0, 'f', 2) + tr(" M  ");
    const QString gb = QString::number(double(m_length) / 2097152.0, 'f', 2) + tr(" G  ");
    QString text;
    // A fixed unit other than 0 or 1 leaves the size out and shows the type alone.
    if (m_fixedSizeUnit) {
        if (m_sizeUnit == 0)
            text = mb;
        else if (m_sizeUnit == 1)
            text = gb;
    } else {
        text = m_length >= 2097152 ? gb : mb;
    }
    switch (m_partInfo.PartitionType) {
    case 0x01: return text + QStringLiteral("(FAT12)");
    case 0x06: return text + QStringLiteral("(FAT16)");
    case 0x07: return text + QStringLiteral("(NTFS)");
    case 0x0B: return text + QStringLiteral("(FAT32)");
    case 0x11: return text + QStringLiteral("(Hidden_FAT12)");
    case 0x16: return text + QStringLiteral("(Hidden_FAT16)");
    case 0x17: return text + QStringLiteral("(Hidden_NTFS)");
    case 0x1B: return text + QStringLiteral("(Hidden_FAT32)");
    case 0xDA: return text + QStringLiteral("(Unformatted)");
    case 0xDB: return text + QStringLiteral("(Unallocated)");
    default: return text + QStringLiteral("(Unknown)");
    }
}

// Besides storing the minimum, this raises the current length to one cylinder: 2048 sectors become
// 16065 with that geometry. A caller that must keep a short length has to set the field directly.
void CDiskWidget::setMinLength(qint64 length)
{
    if (m_length < m_cylinder)
        m_length = m_cylinder;
    m_minLength = length;
}

bool CDiskWidget::isBoot() const
{
    return (m_partInfo.Attributes & kBootAttribute) != 0;
}

// Travel below 2 pixels counts as no change. This absorbs the one pixel by which rightEdgeRect()
// sets the edge left of the mouse, so grabbing the edge does not shrink the block.
qint64 CDiskWidget::shrinkSectors(int dx) const
{
    if (dx < 2)
        return 0;
    return qint64(dx * m_scale);
}

// The distance is measured at the left neighbour's scale. With the pressed edge at 100, the limit
// at 40 and 59 pixels of travel, 1 pixel remains, so the result is the whole gap down to
// m_boundaryMin.
qint64 CDiskWidget::leftGrowSectors(int dx) const
{
    // Close enough to the limit: land exactly on the boundary sector, which the pixel
    // arithmetic could only approximate.
    if (m_pressLeft - dx - m_pixelLeft < 2)
        return m_pressStart - m_boundaryMin;
    return qint64(dx * m_leftScale);
}

// Near the limit the result is all the room behind the block: start 1000, length 500 and a
// boundary of 2000 give 500 sectors.
qint64 CDiskWidget::rightGrowSectors(int dx) const
{
    if (m_pixelRight - (m_pressRight + dx) < 2)
        return m_boundaryMax - (m_pressStart + m_pressLength);
    return qint64(dx * m_rightScale);
}

// Within bounds 1000 to 5000 a block of 1500 sectors wanted at 4000 starts at 3500, and one wanted
// at 500 starts at 1000.
qint64 CDiskWidget::clampStart(qint64 v) const
{
    return qMax(m_boundaryMin, qMin(m_boundaryMax - m_length, v));
}

// The used size is applied last, so it wins over the boundary and the data always fits.
qint64 CDiskWidget::clampLength(qint64 v) const
{
    return qMax(m_usedSize, qMin(m_boundaryMax - m_start, v));
}

// The right edge stays put while the left one follows x, given in parent coordinates. The minimum
// width is applied last, so it wins over the pixel limit.
QRect CDiskWidget::leftEdgeRect(int x) const
{
    QRect r = geometry();
    r.setLeft(qMin(qMax(x, m_pixelLeft), r.right() - m_minDragWidth));
    return r;
}

// At the limit the edge ends 1 pixel short of m_pixelRight, which is inside the 2-pixel snap of
// rightGrowSectors(), so the full room can still be reached.
QRect CDiskWidget::rightEdgeRect(int x) const
{
    QRect r = geometry();
    // One pixel left of the mouse, as the edge is drawn.
    r.setRight(qMax(r.left() + m_minDragWidth, qMin(x, m_pixelRight)) - 1);
    return r;
}

QRect CDiskWidget::moveRect(int x, int y) const
{
    QRect r = geometry();
    // The right edge is left plus width minus 1: with a limit of 499 and a width of 100, left
    // stops at 400 and the block ends exactly at 499.
    const int left = qMin(qMax(x, m_pixelLeft), m_pixelRight - (r.width() - 1));
    r.moveTopLeft(QPoint(left, y));
    return r;
}

// Runs after mouseMoveEvent() has cut or raised the length, and redraws the dragged edge to match
// it; the opposite edge keeps its place.
void CDiskWidget::followLimitedLength()
{
    // Growth goes by the neighbour's scale, as the drag measured it; shrinking by the block's own.
    const auto pixels = [](qint64 sectors, double growScale, double ownScale) {
        const double scale = sectors >= 0 ? growScale : ownScale;
        return scale > 0 ? int(double(sectors) / scale) : 0;
    };
    QRect r = geometry();
    if (m_resizingLeft) {
        // The end is fixed: start 10000 and length 5000 limited to 3000 give start 12000. The
        // difference passed on below is then negative, which moves the left edge to the right.
        m_start = m_pressStart + m_pressLength - m_length;
        r.setLeft(m_pressLeft - pixels(m_pressStart - m_start, m_leftScale, m_scale));
    } else {
        r.setRight(m_pressRight + pixels(m_length - m_pressLength, m_rightScale, m_scale));
    }
    setGeometry(r);
    m_geometry = r;
}

void CDiskWidget::mousePressEvent(QMouseEvent *event)
{
    // Tests for the left button alone, so a left press while another button is held takes the
    // other branch.
    if (event->buttons() == Qt::LeftButton) {
        // Kept in parent coordinates because the block itself moves under the mouse during a drag,
        // which would shift local ones.
        m_pressPoint = mapToParent(event->pos());
        m_pressStart = m_start;
        m_pressLength = m_length;
        m_pressLeft = m_geometry.left();
        m_pressRight = m_geometry.right();
        // The bar selects the block and sets its limits before the drag starts.
        emit FocusMe(m_id);
        if (m_editable)
            m_selected = true;
        setFocus(Qt::OtherFocusReason);
        m_resizingLeft = false;
        m_resizingRight = false;
        m_movedWhole = false;
        m_pos = m_geometry.topLeft();
    } else {
        setCursor(Qt::ArrowCursor);
        emit FocusMe(m_id);
        if (m_editable)
            m_selected = true;
        setFocus(Qt::OtherFocusReason);
        // Comes after selection, so a handler finds the block already selected.
        emit RClickedMe(m_id);
    }
    QWidget::mousePressEvent(event);
}

void CDiskWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Sent for each release, including a plain click that changed nothing, so the receiver has to
    // compare values. The drag flags are still set here and tell which kind of drag ended.
    emit ApplyChanged(m_id, m_start, m_length, m_usedSize);
    QWidget::mouseReleaseEvent(event);
}

// Without a button this only picks the cursor and drops leftover drag flags. With the left button
// alone held it resizes at the left edge, resizes at the right edge or moves the block, and then
// applies the length limits.
void CDiskWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_isFreeSpace) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (!m_resizable && !m_isNewPartition) {
        setCursor(Qt::SizeAllCursor);
        return;
    }
    const QPoint p = event->pos();
    const QPoint q = mapToParent(p);
    const bool leftHeld = event->buttons() == Qt::LeftButton;
    // A drag is of the kind the press chose: a quick hand's first move event may already
    // lie past the handle it grabbed. m_pos is the block's top-left at the press.
    const QPoint kindAt = leftHeld && !isDragged() ? m_pressPoint - m_pos : p;

    // Without a resize the edges are part of the block: it has no handles to grab.
    const bool edges = canResize();
    // Once a resize has begun its flag keeps this branch chosen, even when the mouse leaves the
    // 6-pixel handle, and the other flags shut it out.
    if (edges && !m_movedWhole && !m_resizingRight && (m_leftHandle.contains(kindAt) || m_resizingLeft)) {
        if (isBoot()) {
            // The boot partition's first sector must stay where the boot code expects it.
            setCursor(Qt::OpenHandCursor);
        } else {
            setCursor(Qt::SplitHCursor);
            if (!leftHeld) {
                m_resizingLeft = false;
            } else {
                m_resizingLeft = true;
                m_resizingRight = false;
                m_movedWhole = false;
                const QRect r = leftEdgeRect(q.x());
                setGeometry(r);
                m_geometry = r;
                // Shrinking is measured at the block's own scale, growing at that of the space it
                // takes over.
                const qint64 start = r.left() > m_pressLeft
                    ? m_pressStart + shrinkSectors(r.left() - m_pressLeft)
                    : m_pressStart - leftGrowSectors(m_pressLeft - r.left());
                m_start = qMax(start, m_boundaryMin);
                // Derived from the fixed end: pressed at start 10000 with length 5000, a new start
                // of 8000 gives 7000.
                m_length = m_pressLength + m_pressStart - m_start;
            }
        }
    } else if (edges && !m_movedWhole && !m_resizingLeft && (m_rightHandle.contains(kindAt) || m_resizingRight)) {
        setCursor(Qt::SplitHCursor);
        if (!leftHeld) {
            m_resizingRight = false;
        } else {
            m_resizingRight = true;
            m_resizingLeft = false;
            m_movedWhole = false;
            const QRect r = rightEdgeRect(q.x());
            setGeometry(r);
            m_geometry = r;
            if (r.right() > m_pressRight)
                m_length = clampLength(m_pressLength + rightGrowSectors(r.right() - m_pressRight));
            else
                m_length = clampLength(m_pressLength - shrinkSectors(m_pressRight - r.right()));
        }
    } else {
        if (isBoot() || !canMove()) {
            setCursor(Qt::OpenHandCursor);
        } else {
            setCursor(Qt::SizeAllCursor);
            if (!leftHeld) {
                m_movedWhole = false;
                m_moveRefused = false;
            } else {
                m_movedWhole = true;
                m_resizingLeft = false;
                m_resizingRight = false;
                // The press position plus the mouse travel, so the block keeps its grip point; y
                // never changes.
                const QRect r = moveRect(m_pos.x() + q.x() - m_pressPoint.x(), m_pos.y());
                // Vertical travel or a limit can leave the block where the press found it; that is
                // no move, and Changed is not sent.
                if (r.topLeft() == m_pos) {
                    m_movedWhole = false;
                    m_moveRefused = true;
                    return;
                }
                setGeometry(r);
                m_geometry = r;
                // The distance is taken at the leading edge, since that is the one that can meet
                // the limit.
                if (r.left() > m_pressLeft)
                    m_start = clampStart(m_pressStart + rightGrowSectors(r.right() - m_pressRight));
                else
                    m_start = clampStart(m_pressStart - leftGrowSectors(m_pressLeft - r.left()));
            }
        }
    }

    // Remembers the length the mouse asked for, so the drawn edge is corrected only when a limit
    // altered it.
    const qint64 dragged = m_length;
    if (m_length < m_minLength)
        m_length = m_minLength;
    // A maximum of 0 means no limits were read; clamping to it would erase the partition.
    if (!m_isNewPartition && m_maxLength > 0 && m_length > m_maxLength)
        m_length = m_maxLength;
    if (m_length != dragged && (m_resizingLeft || m_resizingRight))
        followLimitedLength();
    if (isDragged())
        emit Changed(m_id, m_start, m_length, m_usedSize);
    QWidget::mouseMoveEvent(event);
}

void CDiskWidget::enterEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    // Tracking delivers move events with no button held, which the cursor changes over the handles
    // rely on.
    setMouseTracking(true);
    QWidget::enterEvent(event);
}

void CDiskWidget::leaveEvent(QEvent *)
{
    setMouseTracking(false);
}

void CDiskWidget::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    m_leftHandle = fromCorners(0, 0, 5, h - 1);
    // At a width of 100 the right handle covers 94 to 99, the same 6 pixels as the left one.
    const int rightX = int(w - 6.0);
    m_rightHandle = fromCorners(rightX, 0, rightX + 5, h - 1);
    m_geometry = QRect(m_geometry.topLeft(), event->size());
    // Worked out from the minimum length and scale of this moment; a later change to either counts
    // from the next resize event.
    m_minDragWidth = m_scale != 0 ? qMax(int(double(m_minLength) / m_scale), 10) : 10;
}

void CDiskWidget::moveEvent(QMoveEvent *)
{
    m_geometry = geometry();
}

void CDiskWidget::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QFrame starts its own, as a widget may have
        // only one active painter.
        QPainter painter(this);
        drawContent(painter);
    }
    QFrame::paintEvent(event);
}

// Later steps paint over earlier ones: texture, outlines, usage strip, handles, and the text on
// top.
void CDiskWidget::drawContent(QPainter &painter)
{
    const int W = width();
    const int H = height();
    // Outlines are given by their first and last pixel: a 1-pixel pen on QRect(x, y, w, h)
    // covers x .. x + w, hence the widths one short.
    auto outline = [&painter](int x1, int y1, int x2, int y2) {
        painter.drawRect(QRect(x1, y1, x2 - x1, y2 - y1));
    };

    painter.fillRect(fromCorners(0, 0, W - 1, H - 1), m_texture);

    if (!m_isFreeSpace) {
        painter.setPen(QPen(QColor(119, 119, 119), 1.0));
        outline(1, 0, W - 2, H - 2);
    }
    if (m_selected) {
        painter.setPen(QPen(G_BlockFocusColor, 3.0));
        outline(0, 0, W - 4, H - 4);
    }
    if (!m_isFreeSpace) {
        // The strip leaves 18 pixels of the width free. At width 200 with half of it used, R is
        // 182 and U is 82: the used part fills 8 to 89 and the free part 90 to 189. The minimum of
        // 1 keeps narrow blocks from giving reversed rectangles.
        const int R = qMax(W - 18, 1);
        const int usedPixels = m_scale != 0 ? int(double(m_usedSize) / m_scale) : 0;
        const int U = qMax(usedPixels - 18, 1);
        painter.setPen(QPen(G_BlockFrameColor, 1.0));
        outline(7, H - 16, R + 6, H - 7);
        painter.fillRect(fromCorners(8, H - 15, U + 7, H - 7), QBrush(QPixmap(QStringLiteral(":/images/partionUsed.png"))));
        painter.fillRect(fromCorners(U + 8, H - 15, R + 7, H - 7), QBrush(QPixmap(QStringLiteral(":/images/partionunUsed.png"))));
        if (m_selected && m_resizable && canResize()) {
            // Drawn into the same rectangles that mouseMoveEvent() tests for a grab.
            painter.drawPixmap(m_leftHandle, handlePixmap(true));
            painter.drawPixmap(m_rightHandle, handlePixmap(false));
        }
    }

    painter.setPen(QPen());
    // At height 55 this is -12 after truncation. The name then takes rows 8 to 19 and the size
    // text 22 to 33, both above the strip that begins at row 39.
    const int d = int(5.0 - (H - 20) * 0.5);
    // Each line has 12 pixels at the usual height of 55.
    QFont font = painter.font();
    // Set in pixels, not points, so the text fits its 12 rows at any screen resolution.
    font.setPixelSize(11);
    font.setWeight(75);
    painter.setFont(font);
    painter.drawText(fromCorners(8, 8, W + 7, 7 - d), 0, m_name);
    const int y1 = int((H - 20) * 0.5 + 5.0);
    font.setWeight(50);
    painter.setFont(font);
    painter.drawText(fromCorners(8, y1, W + 7, y1 - d - 1), 0, sizeText());
}
