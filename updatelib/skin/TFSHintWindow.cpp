/*
 * Shows a hint near the place it is asked for, moved to fit the desktop and perhaps animated.
 * ActivateHint drives the work: it sets the text, places the rectangle, chooses an animation from
 * the time since the last hint and the system settings, and then shows the window. The clock,
 * settings, cursor and desktop are read through small functions that prefer the shared test hooks.
 * IsHintMsg separately tells which messages should take a hint away.
 */
#include "skin/TFSHintWindow.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>

#include <chrono>

QWidget *(*HintWindowClass)(QWidget *parent) = nullptr;

namespace {
// Plain data, so no destructor runs at exit.
TFSHintWindow::Hooks g_hooks;

constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
constexpr uint32_t WM_KEYFIRST = 0x0100;
constexpr uint32_t WM_KEYLAST = 0x0109;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_MOUSELAST = 0x020E;
constexpr uint32_t CM_ACTIVATE = 0xB000;
constexpr uint32_t CM_DEACTIVATE = 0xB001;
constexpr uint32_t CM_APPKEYDOWN = 0xB016;
constexpr uint32_t CM_APPSYSCOMMAND = 0xB017;
}

TFSHintWindow::Hooks &TFSHintWindow::TestHooks()
{
    return g_hooks;
}

TFSHintWindow::TFSHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Together with the no-focus policy below, this keeps a hint from taking the keyboard from the
    // window being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
}

TFSHintWindow::~TFSHintWindow() = default;

int64_t TFSHintWindow::NowMs()
{
    if (g_hooks.clockMs)
        return g_hooks.clockMs();
    // A steady clock, because the time between hints must not jump when the system time is
    // changed.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TFSHintWindow::SystemSettings TFSHintWindow::CurrentSettings()
{
    if (g_hooks.settings)
        return g_hooks.settings();
    SystemSettings s;
    s.tooltipAnimation = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
    s.tooltipFade = QApplication::isEffectEnabled(Qt::UI_FadeTooltip);
    return s;
}

QPoint TFSHintWindow::CursorPos()
{
    return g_hooks.cursorPos ? g_hooks.cursorPos() : QCursor::pos();
}

QRect TFSHintWindow::Desktop()
{
    if (g_hooks.desktop)
        return g_hooks.desktop();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen->virtualGeometry();
    // With no screen at all, placement still needs a rectangle to work with.
    return QRect(0, 0, 640, 480);
}

void TFSHintWindow::SetText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // During an activation the caller's rectangle decides the size, so the text must not resize
    // the window.
    if (!m_activating) {
        const QFontMetrics metrics(font());
        // Leaves room for the two-pixel inset that paintEvent puts around the text.
        resize(metrics.horizontalAdvance(m_text) + 6, metrics.height() + 4);
    }
    update();
}

// Works on a copy and adds 4 to the height before fitting. On a 1920 by 1080 desktop at 0,0, a 200
// by 20 hint at 1800,1070 becomes 24 high and moves to 1720,1056.
QRect TFSHintWindow::PlaceRect(QRect rect, const QRect &desktop)
{
    rect.setHeight(rect.height() + 4);
    // The desktop's far edges, not its width and height: a desktop that spans screens left of
    // or above the primary one does not start at 0.
    const int desktopRight = desktop.left() + desktop.width();
    const int desktopBottom = desktop.top() + desktop.height();
    if (rect.top() + rect.height() > desktopBottom)
        rect.moveTop(desktopBottom - rect.height());
    if (rect.left() + rect.width() > desktopRight)
        rect.moveLeft(desktopRight - rect.width());
    // Comes after the right-edge step, so a hint wider than the desktop starts at its left edge
    // and runs over on the right.
    if (rect.left() < desktop.left())
        rect.moveLeft(desktop.left());
    if (rect.top() + rect.height() < desktop.top())
        rect.moveTop(desktop.top() - rect.height());
    return rect;
}

TFSHintWindow::Animation TFSHintWindow::ChooseAnimation(int64_t msSinceLastHint, int textLength,
                                                        const SystemSettings &settings, int cursorY, int hintTop)
{
    // Hints within 250 ms of the last one appear at once, as do texts of 100 characters or more.
    // Both animation settings must be on.
    if (msSinceLastHint <= 250 || textLength >= 100 || !settings.windowAnimation || !settings.tooltipAnimation)
        return NoAnimation;
    if (settings.tooltipFade)
        return Blend;
    // The hint unrolls away from the cursor: with the cursor at 300 and the hint's top at 320 it
    // slides down.
    return cursorY <= hintTop ? SlideDown : SlideUp;
}

void TFSHintWindow::ActivateHint(const QRect &rect, const QString &text)
{
    m_activating = true;
    SetText(text);
    const QRect placed = PlaceRect(rect, Desktop());
    setGeometry(placed);
    // The elapsed time is taken before m_lastActive is renewed at the end. The starting value of
    // half INT64_MIN makes the first gap huge without overflowing the subtraction.
    m_lastAnimation = ChooseAnimation(NowMs() - m_lastActive, text.size(), CurrentSettings(), CursorPos().y(),
                                      placed.top());
    Animate(m_lastAnimation, placed);
    // Hints belong to no window of the program.
    if (parentWidget())
        setParent(nullptr, windowFlags());
    // Must follow setParent, which hides a widget. Once detached, the window is no longer deleted
    // along with a parent.
    show();
    update();
    m_activating = false;
    m_lastActive = NowMs();
}

void TFSHintWindow::Animate(Animation animation, const QRect &rect)
{
    // A hint can arrive while the last one is still animating; the old animation would go on
    // changing the window against the new one.
    if (m_animation) {
        m_animation->stop();
        delete m_animation;
        m_animation = nullptr;
    }
    // A fade cut short leaves the window partly transparent, so full opacity is restored before
    // the next choice.
    setWindowOpacity(1.0);
    if (animation == NoAnimation)
        return;
    if (animation == Blend) {
        m_animation = new QPropertyAnimation(this, "windowOpacity", this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
    } else {
        m_animation = new QPropertyAnimation(this, "geometry", this);
        // Starts as a strip one pixel high: for a rectangle with top 320 and height 24, sliding
        // down starts at 320 and sliding up at 343, since bottom() is the last row inside.
        const QRect start = animation == SlideDown ? QRect(rect.left(), rect.top(), rect.width(), 1)
                                                   : QRect(rect.left(), rect.bottom(), rect.width(), 1);
        m_animation->setStartValue(start);
        m_animation->setEndValue(rect);
    }
    m_animation->setDuration(kAnimationMs);
    m_animation->start();
}

bool TFSHintWindow::IsFrameworkHintMsg(uint32_t message)
{
    // The lower mouse bound is exclusive, so plain movement, WM_MOUSEMOVE, keeps the hint while
    // buttons and the wheel hide it.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == CM_ACTIVATE ||
           message == CM_DEACTIVATE || message == CM_APPKEYDOWN || message == CM_APPSYSCOMMAND ||
           message == WM_COMMAND || (message > WM_MOUSEMOVE && message <= WM_MOUSELAST) ||
           message == WM_NCMOUSEMOVE;
}

bool TFSHintWindow::IsHintMsg(uint32_t message) const
{
    // Moving over a window's frame must not take the hint away; pressing a button on it does.
    if (message == WM_NCMOUSEMOVE)
        return false;
    // This range starts just above WM_NCMOUSEMOVE and adds the frame's button messages to the
    // framework's rule.
    return IsFrameworkHintMsg(message) || (message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONUP);
}

void TFSHintWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, m_text);
}
