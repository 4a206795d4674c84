#include "CCustomSplashScreen.h"

#include "CLogInfo.h"
#include "Globals.h"

#include <QCloseEvent>
#include <QPainter>

int G_SplashCounter = 0;

// The parent-taking constructor is deprecated in Qt 5.15 but is the one that keeps the splash
// over its owner window.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
CCustomSplashScreen::CCustomSplashScreen(QWidget *parent, int mode)
    : QSplashScreen(parent, QPixmap())
    , m_canClose(false)
    , m_progressValue(0)
    , m_mode(mode)
{
}
QT_WARNING_POP

void CCustomSplashScreen::setProgressValue(int value)
{
    m_progressValue = value;
    repaint();
}

void CCustomSplashScreen::soltDrawStartSplash()
{
    ++G_SplashCounter;
    G_LogInfo.info(QStringLiteral("test%1").arg(G_SplashCounter));
    repaint();
}

void CCustomSplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawContents(&painter);
}

void CCustomSplashScreen::drawContents(QPainter *painter)
{
    // The base class only draws the message; the picture is ours to draw since paintEvent is.
    painter->drawPixmap(0, 0, pixmap());
    QSplashScreen::drawContents(painter);

    if (m_mode == 1) {
        // Cosmetic 1-pixel pen: the outline covers x 5..369 and y 145..152 inclusive.
        painter->setPen(QPen(G_SplashFrameColor, 1));
        painter->drawRect(QRect(5, 145, kBarWidth - 1, 7));
        painter->setPen(Qt::NoPen);
        if (m_progressValue > kBarWidth)
            m_progressValue %= kBarWidth;
        if (m_progressValue > 0) {
            const QBrush texture(QPixmap(QStringLiteral(":/images/partionUsed.png")));
            painter->fillRect(QRect(6, 146, m_progressValue, 7), texture);
        }
    } else if (m_mode == 2) {
        painter->drawText(QRect(400, 260, 100, 15), tr("Loading data..."), QTextOption());
    }
}

void CCustomSplashScreen::closeEvent(QCloseEvent *event)
{
    if (m_canClose)
        event->accept();
    else
        event->ignore();
}
