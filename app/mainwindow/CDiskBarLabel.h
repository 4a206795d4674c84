#ifndef CDISKBARLABEL_H
#define CDISKBARLABEL_H

#include <QLabel>

// The caption across the top of a partition bar; a click on it selects the whole disk.
class CDiskBarLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CDiskBarLabel(QWidget *parent = nullptr);

    void setSelectedStyle();
    void setNormalStyle();

    int m_disk = -1;

signals:
    void FocusMe(int disk, int pos);
    void RClickedMe();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void applyColours(const QColor &window, const QColor &text);
};

#endif // CDISKBARLABEL_H
