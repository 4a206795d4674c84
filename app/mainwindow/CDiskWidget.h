#ifndef CDISKWIDGET_H
#define CDISKWIDGET_H

#include "EngineInterface.h"

#include <QBrush>
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

// Ids of partition blocks; each block takes the next value, so an id is never reused even
// after its block is gone.
extern int G_DiskWidgetCounter;

// One block of a partition bar: a partition record or a free region. Sizes and positions are
// 512-byte sectors; the block converts its pixel drags into sectors with its own scale and
// those of its neighbours, within the sector and pixel limits the bar gives it.
//
// The dialogs and wizards place blocks by hand and set the public marks below directly.
class CDiskWidget : public QFrame
{
    Q_OBJECT
public:
    CDiskWidget(int disk, QWidget *parent, bool isFreeSpace);
    ~CDiskWidget() override;

    void setPartitionInfo(const PartitionInfo &info);
    PartitionInfo *getPartitionInfo();

    void setStart(qint64 start) { m_start = start; }
    qint64 getStart() const { return m_start; }
    void setLength(qint64 length) { m_length = length; }
    qint64 getLength() const { return m_length; }
    void setUsedSize(qint64 used) { m_usedSize = used; }
    qint64 getUsedSize() const { return m_usedSize; }

    void setBoundary(qint64 minStart, qint64 maxEnd);
    void resetBoundary();
    qint64 boundaryMin() const { return m_boundaryMin; }
    qint64 boundaryMax() const { return m_boundaryMax; }
    void setPixelRange(int left, int right);
    int pixelLeft() const { return m_pixelLeft; }
    int pixelRight() const { return m_pixelRight; }

    void setScale(double scale);
    double scale() const { return m_scale; }
    // Sectors per pixel of the neighbours, used while an edge or the block grows their way.
    void setLeftScale(double scale) { m_leftScale = scale; }
    void setRightScale(double scale) { m_rightScale = scale; }
    double leftScale() const { return m_leftScale; }
    double rightScale() const { return m_rightScale; }

    int toPixels(qint64 sectors) const;
    QSize pixelSize() const;
    void setPosition(int x, int y);
    int getIndex() const { return m_id; }
    // Position of the block's record in its disk's record list, as the bar built it; -1 for a
    // block that shows no cached record (a gap a staging bar filled, a dialog's own block).
    void setRecordIndex(int index) { m_recordIndex = index; }
    int recordIndex() const { return m_recordIndex; }
    void selectWidget();
    void setSizeUnit(int unit) { m_sizeUnit = unit; }

    bool isFreeSpace() const { return m_isFreeSpace; }
    bool isLogical() const { return m_isLogical; }
    void setLogicalEdges(bool first, bool last);
    bool isFirstLogical() const { return m_firstLogical; }
    bool isLastLogical() const { return m_lastLogical; }

    void setTypeBrush(int type);
    void setNameText(const QString &label);
    QString nameText() const { return m_name; }
    QString letterText() const { return m_letter; }
    QString sizeText() const;
    QBrush texture() const { return m_texture; }

    void setMinLength(qint64 length);
    qint64 getMinLength() const { return m_minLength; }
    qint64 getMaxLength() const { return m_maxLength; }
    qint64 getCylinder() const { return m_cylinder; }

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    // What the last drag was; read when the mouse is released.
    bool isResizingLeft() const { return m_resizingLeft; }
    bool isResizingRight() const { return m_resizingRight; }
    bool isMovedWhole() const { return m_movedWhole; }
    bool isDragged() const { return m_resizingLeft || m_resizingRight || m_movedWhole; }
    // The last drag left the block where the press found it. Sectors decide, not pixels: a
    // change of less than a pixel still shows in the block's size text.
    bool isUnchangedSincePress() const { return m_start == m_pressStart && m_length == m_pressLength; }
    // What the engine lets a drag do to the block: edges resize, the rest moves. A block made
    // by hand rather than from a record allows both; a new partition always does.
    bool canResize() const { return m_isNewPartition || (m_dragKinds & AF_Resize); }
    bool canMove() const { return m_isNewPartition || (m_dragKinds & AF_Move); }
    bool isMoveRefused() const { return m_moveRefused; }
    // Dialogs that size a block from their entries say what kind of change it was, so that a
    // staging bar fills the gaps as after a drag; they also copy the marks between blocks.
    void setChangeMarks(bool resizingLeft, bool resizingRight, bool movedWhole);

    QRect leftHandle() const { return m_leftHandle; }
    QRect rightHandle() const { return m_rightHandle; }
    int minDragWidth() const { return m_minDragWidth; }

    // Marks other windows set directly.
    bool m_isNewPartition = false;
    bool m_selected = false;
    bool m_resizable = false;
    bool m_fixedSizeUnit = false;

signals:
    void FocusMe(int id);
    void RClickedMe(int id);
    void Changed(int id, qint64 start, qint64 length, qint64 used);
    void ApplyChanged(int id, qint64 start, qint64 length, qint64 used);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawContent(QPainter &painter);
    bool isBoot() const;

    qint64 shrinkSectors(int dx) const;
    qint64 leftGrowSectors(int dx) const;
    qint64 rightGrowSectors(int dx) const;
    qint64 clampStart(qint64 v) const;
    qint64 clampLength(qint64 v) const;
    QRect leftEdgeRect(int x) const;
    QRect rightEdgeRect(int x) const;
    QRect moveRect(int x, int y) const;
    // After the length limits changed what an edge drag asked for: the dragged edge goes where
    // the length the drag will queue puts it, and the other edge stays.
    void followLimitedLength();

    bool m_isLogical = false;
    bool m_isFreeSpace;
    bool m_firstLogical = false;
    bool m_lastLogical = false;
    bool m_resizingLeft = false;
    bool m_resizingRight = false;
    bool m_movedWhole = false;
    bool m_moveRefused = false;
    bool m_editable = true;
    int m_pixelLeft = 0;
    int m_pixelRight = 2147483647;
    int m_minDragWidth = 0;
    QPoint m_pos;
    qint64 m_pressStart = 0;
    int m_pressLeft = 0;
    qint64 m_pressLength = 0;
    int m_pressRight = 0;
    qint64 m_length = 0;
    qint64 m_usedSize = 0;
    qint64 m_minLength = 0;
    qint64 m_maxLength = 0;
    qint64 m_start = 0;
    QString m_letter;
    qint64 m_boundaryMin = 0;
    qint64 m_boundaryMax;
    qint64 m_cylinder;
    QRect m_geometry;
    QRect m_leftHandle;
    QRect m_rightHandle;
    QString m_name;
    QPoint m_pressPoint;
    QBrush m_texture;
    double m_scale = 0;
    double m_leftScale = 0;
    double m_rightScale = 0;
    int m_id;
    int m_sizeUnit = 0;
    PartitionInfo m_partInfo;
    int m_recordIndex = -1;
    quint32 m_dragKinds = AF_Move | AF_Resize;
};

#endif // CDISKWIDGET_H
