#include "CApplayNumTip.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// The disc is 13 px across. Every further digit widens it into a pill by this much, so
// that "12" and "20" are drawn as large as one digit is, only side by side.
const int kDiscSize = 13;
const int kWidthPerDigit = 6;
// Digits keep this far from the rim on either side.
const qreal kRimClearance = 2.5;
const int kLargestPixelSize = 10;
const int kSmallestPixelSize = 7;

} // namespace

CApplayNumTip::CApplayNumTip(QWidget *parent)
    : QWidget(parent)
{
}

void CApplayNumTip::setNum(int num)
{
    m_num = num;
    // The main window places the badge; its width is the badge's own, for the digits it shows.
    if (width() != sizeHint().width())
        resize(sizeHint().width(), height());
    // At once: the count must be right before the queue's next change reaches the badge.
    repaint();
}

QSize CApplayNumTip::sizeHint() const
{
    return QSize(discWidth() + 2, kDiscSize + 2);
}

int CApplayNumTip::discWidth() const
{
    return kDiscSize + kWidthPerDigit * (QString::number(m_num).size() - 1);
}

// The widget's font, small enough that the count fits inside the disc's rim.
QFont CApplayNumTip::fittingFont(const QString &text) const
{
    QFont f = font();
    f.setBold(true);
    int size = qMin(QFontInfo(f).pixelSize(), kLargestPixelSize);
    f.setPixelSize(size);
    const qreal room = discWidth() - 2 * kRimClearance;
    while (size > kSmallestPixelSize && QFontMetricsF(f).tightBoundingRect(text).width() > room) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

void CApplayNumTip::paintEvent(QPaintEvent *event)
{
    {
        const QString text = QString::number(m_num);
        const QRectF disc(0.5, 0.5, discWidth(), kDiscSize);
        QPainter painter(this);
        // White digits alone vanish in the light parts of the Apply picture under them.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xc0, 0x39, 0x2b));
        painter.drawRoundedRect(disc, kDiscSize / 2.0, kDiscSize / 2.0);
        painter.setPen(QPen(QBrush(Qt::white, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        const QFont f = fittingFont(text);
        painter.setFont(f);
        // Centred by the digits' own ink, not the font's line box, so they sit in the middle
        // of the disc whatever the font's ascent.
        const QRectF ink = QFontMetricsF(f).tightBoundingRect(text);
        painter.drawText(disc.center() - ink.center(), text);
    }
    QWidget::paintEvent(event);
}
