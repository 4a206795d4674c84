#include "CApplayNumTip.h"

#include <QPainter>

CApplayNumTip::CApplayNumTip(QWidget *parent)
    : QWidget(parent)
{
}

void CApplayNumTip::setNum(int num)
{
    m_num = num;
    // At once: the count must be right before the queue's next change reaches the badge.
    repaint();
}

void CApplayNumTip::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setFont(font());
        painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QString::number(m_num));
    }
    QWidget::paintEvent(event);
}
