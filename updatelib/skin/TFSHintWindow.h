#pragma once
// The library's hint (tool tip) window: placed inside the desktop, shown topmost without taking
// the focus, and, for short hints that do not follow each other too closely, faded or slid in
// as the system's tool tip settings say.

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPropertyAnimation;

class TFSHintWindow : public QWidget
{
public:
    enum Animation { NoAnimation, Blend, SlideDown, SlideUp };

    // What the platform and the user's settings allow.
    struct SystemSettings
    {
        bool windowAnimation = true;
        bool tooltipAnimation = false;
        bool tooltipFade = false;
    };

    // Seams for tests: each, when set, replaces asking the system.
    struct Hooks
    {
        int64_t (*clockMs)() = nullptr;
        SystemSettings (*settings)() = nullptr;
        QPoint (*cursorPos)() = nullptr;
        QRect (*desktop)() = nullptr;
    };
    static Hooks &TestHooks();

    static constexpr int kAnimationMs = 100;

    explicit TFSHintWindow(QWidget *parent = nullptr);
    ~TFSHintWindow() override;

    // Sizes the window to the text unless an activation is setting it.
    void SetText(const QString &text);
    QString Text() const { return m_text; }
    void ActivateHint(const QRect &rect, const QString &text);
    virtual bool IsHintMsg(uint32_t message) const;

    Animation LastAnimation() const { return m_lastAnimation; }

    // The rules, apart from the window, for tests.
    static QRect PlaceRect(QRect rect, const QRect &desktop);
    static Animation ChooseAnimation(int64_t msSinceLastHint, int textLength, const SystemSettings &settings,
                                     int cursorY, int hintTop);
    // The framework's rule: keys, commands, activation and mouse buttons hide a hint.
    static bool IsFrameworkHintMsg(uint32_t message);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static int64_t NowMs();
    static SystemSettings CurrentSettings();
    static QPoint CursorPos();
    static QRect Desktop();
    void Animate(Animation animation, const QRect &rect);

    QString m_text;
    bool m_activating = false;
    // When the previous activation ended; far enough back that the first hint may animate.
    int64_t m_lastActive = INT64_MIN / 2;
    Animation m_lastAnimation = NoAnimation;
    QPropertyAnimation *m_animation = nullptr;
};

// The framework's hint window class: a maker of the window that shows hints. Set at load.
extern QWidget *(*HintWindowClass)(QWidget *parent);
