/*
 * Turns a mouse click into the choice of one row: the press selects it and keeps the text of its
 * first cell, the release stores the selected rows and signals. While m_IsSearching is set neither
 * does so, and the earlier choice stays.
 */
#include "TableView.h"

#include "CLogInfo.h"
#include "Globals.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

TableView::TableView()
    : QTableView(nullptr)
{
}

TableView::~TableView() = default;

void TableView::mousePressEvent(QMouseEvent *event)
{
    if (m_IsSearching) {
        event->ignore();
        return;
    }
    // Below the last row this is -1: the index is then invalid and its text empty, which clears
    // the selection.
    const int row = rowAt(event->pos().y());
    setStyleSheet(QStringLiteral("QTableView{selection-background-color:blue;selection-color:white}"));
    selectRow(row);
    G_LogInfo.info(QStringLiteral("TableView::mousePressEvent(QMouseEvent * event) [m_IsSearching] %1")
                       .arg(m_IsSearching ? 1 : 0));
    m_clickedText = model() ? model()->index(row, 0).data().toString() : QString();
    // The placeholder row and the space below the last row choose nothing.
    if (m_clickedText.isEmpty())
        clearSelection();
}

void TableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_IsSearching) {
        event->ignore();
        return;
    }
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows(0) : QModelIndexList();
    m_selectedCount = rows.size();
    // With nothing selected the old row list stays, so m_selectedCount must be checked before the
    // list is used.
    if (m_selectedCount > 0) {
        m_selectedRows.clear();
        for (const QModelIndex &index : rows)
            m_selectedRows.append(index.row());
    }
    emit sendSingalToShowNextButton();
}
