#ifndef CAPPLAYNUMTIP_H
#define CAPPLAYNUMTIP_H

#include <QWidget>

// The badge over the tool bar that shows how many operations are pending.
class CApplayNumTip : public QWidget
{
    Q_OBJECT
public:
    explicit CApplayNumTip(QWidget *parent);

    void setNum(int num);
    int num() const { return m_num; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_num = 0;
};

#endif // CAPPLAYNUMTIP_H
