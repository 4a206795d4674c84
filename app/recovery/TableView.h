#ifndef TABLEVIEW_H
#define TABLEVIEW_H

#include <QList>
#include <QString>
#include <QTableView>

// The result table of a search page: one row can be chosen with the mouse, and not while the
// search still runs. The wizard reads the choice from the fields the last press and release
// left, not from the selection model.
class TableView : public QTableView
{
    Q_OBJECT
public:
    TableView();
    ~TableView() override;

    QList<int> selectedRowList() const { return m_selectedRows; }
    int selectedCount() const { return m_selectedCount; }
    void setSelectedCount(int count) { m_selectedCount = count; }
    QString clickedText() const { return m_clickedText; }
    bool isSearching() const { return m_IsSearching; }
    void setSearching(bool searching) { m_IsSearching = searching; }

signals:
    void sendSingalToShowNextButton();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_clickedText;
    QList<int> m_selectedRows;
    int m_selectedCount = 0;
    bool m_IsSearching = false;
};

#endif // TABLEVIEW_H
