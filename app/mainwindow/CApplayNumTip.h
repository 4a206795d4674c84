#ifndef CAPPLAYNUMTIP_H
#define CAPPLAYNUMTIP_H

#include <QWidget>

// The badge over the tool bar that shows how many operations are pending: a disc for one
// digit, as wide as a pill for two. The main window places it; its size is sizeHint().
class CApplayNumTip : public QWidget
{
    Q_OBJECT
public:
    explicit CApplayNumTip(QWidget *parent);

    void setNum(int num);
    int num() const { return m_num; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int discWidth() const;
    QFont fittingFont(const QString &text) const;

    int m_num = 0;
};

#endif // CAPPLAYNUMTIP_H
