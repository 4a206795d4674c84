/*
 * Shows the disks and their partitions as one flat list of rows and translates between rows and
 * disk or partition numbers. Each disk has a row of its own, followed by one row per partition, so
 * all the arithmetic rests on m_partCountList agreeing with the model. A mouse press selects a row
 * and sends it out through emitRowSignals; setSelectRow goes the other way, from numbers to a row.
 */
#include "CDiskInfoTableView.h"

#include "PictureBrush.h"

#include "CBottomInfoBar.h"
#include "CGetDiskInfo.h"
#include "CLogInfo.h"
#include "CModelSaveData.h"
#include "Globals.h"

#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

const int kRowHeight = 18;
// Dark text on the pale selection: the style's white selected text is hard to read on it.
const char kSelectionStyle[] = "QTableView{selection-background-color:rgb(192, 230, 255); selection-color:black}";

} // namespace

// Built on the first call, so the QApplication has to exist by then.
CDiskInfoTableView *CDiskInfoTableView::instance()
{
    static CDiskInfoTableView *view = new CDiskInfoTableView;
    return view;
}

CDiskInfoTableView::CDiskInfoTableView()
    : QTableView(nullptr)
    , m_model(CModelSaveData::instance())
{
    // The signals carry int32_t as declared; queued receivers and spies need the name known.
    qRegisterMetaType<int32_t>("int32_t");

    setModel(m_model);
    CBottomInfoBar *infoBar = CBottomInfoBar::instance();

    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->setAutoFillBackground(true);
    QPalette pal;
    pal.setBrush(QPalette::All, QPalette::Window, PictureBrush(QStringLiteral(":/images/assignment.png")));
    pal.setBrush(QPalette::All, QPalette::Button, PictureBrush(QStringLiteral(":/images/BotInfoBarBack.PNG")));
    horizontalHeader()->setPalette(pal);
    horizontalScrollBar()->setPalette(pal);
    verticalScrollBar()->setPalette(pal);

    clearSpans();
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSortingEnabled(false);
    setShowGrid(false);
    setTextElideMode(Qt::ElideRight);

    horizontalHeader()->setDefaultAlignment(Qt::AlignRight);
    horizontalHeader()->setDefaultSectionSize(130);
    horizontalHeader()->setFixedHeight(22);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionsMovable(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row, not only the first few hundred: a machine with many disks keeps one height.
    // The style's minimum is taller than 18 and would win over both sizes below.
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->hide();

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::NoFocus);

    setRowHeights();
    // Without an engine the counts stay empty, and getDiskOfRow answers 0 for any row.
    if (G_PVL) {
        m_diskCount = G_PVL->getDiskCount();
        m_partCountList = G_PVL->getPartCountList();
    }
    reset();

    // Direct connections run in the order they are made, so on a reload the view is reset before
    // the information bar's dropPartInfo runs.
    connect(m_model, &CModelSaveData::sendToView, this, &CDiskInfoTableView::getUpdateData);
    connect(this, &CDiskInfoTableView::changeInfo, infoBar, &CBottomInfoBar::setTheDiskinfo);
    connect(this, &CDiskInfoTableView::singnalChangePartInfo, infoBar, &CBottomInfoBar::setThePartInfo);
    // The reload clears this view's selection; the information bar follows it.
    connect(m_model, &CModelSaveData::sendToView, infoBar, &CBottomInfoBar::dropPartInfo);
}

void CDiskInfoTableView::setRowHeights()
{
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row)
        setRowHeight(row, kRowHeight);
}

// Runs when the model has new data. The partition counts are read again because diskRow depends on
// them, and reset() clears the selection, whose row may now mean something else.
void CDiskInfoTableView::getUpdateData()
{
    setRowHeights();
    if (G_PVL)
        m_partCountList = G_PVL->getPartCountList();
    reset();
}

// With 3 and 2 partitions on the first two disks, disk 0 is at row 0 and disk 1 at row 1 + 3 = 4.
// Partition p of a disk is at diskRow + 1 + p.
int CDiskInfoTableView::diskRow(int disk) const
{
    int row = disk;
    for (int d = 0; d < disk && d < m_partCountList.size(); ++d)
        row += m_partCountList.at(d);
    return row;
}

// A disk covers its own row and its partitions, both ends included: with counts 3 and 2, rows 0 to
// 3 are disk 0 and rows 4 to 6 are disk 1. A row outside the list also gives 0, so callers must
// check the row themselves.
int CDiskInfoTableView::getDiskOfRow(int row) const
{
    for (int d = 0; d < m_diskCount && d < m_partCountList.size(); ++d) {
        const int first = diskRow(d);
        if (first <= row && row <= first + m_partCountList.at(d))
            return d;
    }
    return 0;
}

void CDiskInfoTableView::emitRowSignals(int disk, int row)
{
    const int first = diskRow(disk);
    // Relies on mousePressEvent having stored the button and index and selected the row
    // beforehand. The menu signal goes last, after the others have been told of the selection.
    const bool menu = m_rightButton && selectionModel()->isSelected(m_pressIndex);
    if (row == first) {
        emit changeInfo(row, disk);
        emit setNotifyToDisk(disk);
        emit notifyToolbar(disk, 0, 0);
        if (menu)
            emit popupDiskMenu(row, QCursor::pos());
    } else {
        // Partitions count from 0 here and for the bars, but from 1 for the toolbar, where 0
        // stands for the disk: row 6 with the disk at row 4 gives p = 1 and toolbar number 2.
        // singnalChangePartInfo is sent by setSelectRow, not here.
        const int p = row - first - 1;
        emit notifyDiskbar(disk, p);
        emit notifyToolbar(disk, p + 1, 1);
        if (menu)
            emit popupMenu(p, QCursor::pos());
    }
}

void CDiskInfoTableView::selectRowStyled(int row)
{
    setStyleSheet(QString::fromLatin1(kSelectionStyle));
    selectRow(row);
}

// The base class is not called, so selection happens only here. A press on empty space gives row
// -1: it sets m_disk to 0 and sends nothing.
void CDiskInfoTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressIndex = indexAt(event->pos());
    const int row = m_pressIndex.isValid() ? m_pressIndex.row() : -1;
    m_disk = getDiskOfRow(row);
    if (event->button() == Qt::RightButton) {
        m_rightButton = true;
        if (row >= 0) {
            selectRowStyled(row);
            emitRowSignals(m_disk, row);
        }
    } else if (event->button() == Qt::LeftButton) {
        m_rightButton = false;
        if (row >= 0) {
            selectRowStyled(row);
            emitRowSignals(m_disk, row);
            G_LogInfo.info(QStringLiteral("IndexNum:") + QString::number(row));
            G_LogInfo.info(QStringLiteral("selectDiskNo:") + QString::number(m_disk));
        }
    }
}

// The signal carries no row; the first press of the double click has already selected one.
void CDiskInfoTableView::mouseDoubleClickEvent(QMouseEvent *)
{
    emit sendToOpenExplore();
}

// A negative part selects the disk's own row. With counts 3 and 2, disk 1 and part 1 give row 4 +
// 1 + 1 = 6. Neither notifyDiskbar nor setNotifyToDisk is sent, so a selection that came from a
// bar doesn't go back to the bars and round again.
void CDiskInfoTableView::setSelectRow(int disk, int part)
{
    const int first = diskRow(disk);
    if (part >= 0) {
        emit notifyToolbar(disk, part + 1, 1);
        selectRowStyled(first + 1 + part);
        emit singnalChangePartInfo(disk, part);
    } else {
        emit notifyToolbar(disk, 0, 0);
        selectRowStyled(first);
        emit changeInfo(first, disk);
    }
}
