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
        // White digits alone vanish in the light parts of the Apply picture under them.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x39, 0x2b));
        painter.drawEllipse(QRectF(0.5, 0.5, 13, 13));
        painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setFont(font());
        painter.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QString::number(m_num));
    }
    QWidget::paintEvent(event);
}
