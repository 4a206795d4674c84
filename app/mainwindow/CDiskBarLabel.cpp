#include "CDiskBarLabel.h"

#include <QMouseEvent>

CDiskBarLabel::CDiskBarLabel(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(178, 185, 220), Qt::SolidPattern));
    // The style's disabled text is a light grey that vanishes on this background, and the
    // dialogs show their bars disabled: the caption keeps its black text in every state.
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::black, Qt::SolidPattern));
    setPalette(pal);
}

void CDiskBarLabel::applyColours(const QColor &window, const QColor &text)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(window, Qt::SolidPattern));
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(text, Qt::SolidPattern));
    setPalette(pal);
    repaint();
}

void CDiskBarLabel::setSelectedStyle()
{
    applyColours(QColor(48, 140, 226), Qt::white);
}

void CDiskBarLabel::setNormalStyle()
{
    applyColours(QColor(178, 185, 220), Qt::black);
}

void CDiskBarLabel::mousePressEvent(QMouseEvent *event)
{
    emit FocusMe(m_disk, -1);
    if (event->buttons() != Qt::LeftButton)
        emit RClickedMe();
    QLabel::mousePressEvent(event);
}
