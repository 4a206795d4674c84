// The hint window: where it is placed on the desktop, when it animates and how, its size after
// a text change, and which messages take it away.

#include "skin/TFSHintWindow.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A widget application for one test, unless one is already there: other tests of the suite
// make and end their own.
class ScopedApplication
{
public:
    ScopedApplication()
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // are static and outlast the constructor. The name is a writable array because argv holds
        // plain char pointers.
        static int argc = 1;
        static char name[] = "tests_updatelib";
        static char *argv[] = {name, nullptr};
        // When some application already exists, m_app stays null, so this object's destructor ends
        // only an application it made itself.
        if (!QCoreApplication::instance())
            m_app.reset(new QApplication(argc, argv));
    }
    // The cast gives null for a plain QCoreApplication left by another test. Widgets cannot be
    // made under one, so callers ask this first and skip.
    bool HasWidgets() const { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

private:
    std::unique_ptr<QApplication> m_app;
};

// Both rectangles are x, y, width, height, in the order QRect takes them.
struct PlaceCase
{
    const char *name;
    QRect given;
    QRect placed;
};

TEST(HintWindow, PlacementKeepsTheHintOnTheDesktop)
{
    const QRect desktop(0, 0, 800, 600);
    // The 4 pixels are added before the edges are tested: 590 + 24 = 614 passes 600, so the top
    // becomes 600 - 24 = 576. On the right, 780 + 50 = 830 gives 750. A hint 900 wide would need x
    // = -100 to fit its right side, but the left edge has the last word and it stays at 0. Upwards
    // the rule is looser: a hint above the desktop ends at y = -24, its own height above 0, and is
    // not pulled into view.
    const PlaceCase cases[] = {
        {"inside: only 4 pixels taller", {100, 100, 50, 20}, {100, 100, 50, 24}},
        {"past the bottom: moved up", {100, 590, 50, 20}, {100, 576, 50, 24}},
        {"past the right: moved left", {780, 100, 50, 20}, {750, 100, 50, 24}},
        {"left of the desktop: moved right", {-30, 100, 50, 20}, {0, 100, 50, 24}},
        {"wider than the desktop: its left edge wins", {0, 100, 900, 20}, {0, 100, 900, 24}},
        {"above the desktop: its bottom at the top", {100, -100, 50, 20}, {100, -24, 50, 24}},
    };
    for (const PlaceCase &c : cases)
        EXPECT_EQ(TFSHintWindow::PlaceRect(c.given, desktop), c.placed) << c.name;
    // A desktop that does not start at 0 (a screen left of the primary one): its far edges count.
    const QRect wide(-200, -100, 800, 600);
    // The right edge lies at -200 + 800 = 600, so 580 + 50 = 630 is too far and x becomes 550.
    // Taking the width 800 as the edge would leave it at 580.
    EXPECT_EQ(TFSHintWindow::PlaceRect({580, 100, 50, 20}, wide), QRect(550, 100, 50, 24));
    // The bottom edge is -100 + 600 = 500, and 490 + 24 = 514 moves the top to 476.
    EXPECT_EQ(TFSHintWindow::PlaceRect({100, 490, 50, 20}, wide), QRect(100, 476, 50, 24));
    // An x of -150 is still right of the left edge at -200, so nothing moves. A check against 0
    // would shift it.
    EXPECT_EQ(TFSHintWindow::PlaceRect({-150, 100, 50, 20}, wide), QRect(-150, 100, 50, 24));
}

struct AnimationCase
{
    const char *name;
    int64_t sinceLast;
    int length;
    TFSHintWindow::SystemSettings settings;
    int cursorY;
    TFSHintWindow::Animation expected;
};

TEST(HintWindow, AnimationFollowsTheSettingsAndTheCursor)
{
    using H = TFSHintWindow;
    // Going by the cases below, the flags are in order: the platform can animate windows, tool tip
    // animation is on, fading is preferred to sliding.
    const H::SystemSettings off{true, false, false};
    const H::SystemSettings slide{true, true, false};
    const H::SystemSettings fade{true, true, true};
    // The other two flags are on, so the first alone must be what stops the animation.
    const H::SystemSettings noPlatform{false, true, true};
    const int top = 100;
    // The pairs sit on both sides of each limit: 250 ms is too soon and 251 is enough, 99
    // characters animate and 100 do not. Without fading, the cursor's height against the hint's
    // top picks the direction, and equality (100 against 100) counts as above.
    const AnimationCase cases[] = {
        {"fade", 251, 10, fade, 50, H::Blend},
        {"cursor above: slides down", 251, 10, slide, 99, H::SlideDown},
        {"cursor at the top: slides down", 251, 10, slide, 100, H::SlideDown},
        {"cursor below the top: slides up", 251, 10, slide, 101, H::SlideUp},
        {"too soon after the last hint", 250, 10, fade, 50, H::NoAnimation},
        {"99 characters still animate", 1000, 99, fade, 50, H::Blend},
        {"100 characters do not", 1000, 100, fade, 50, H::NoAnimation},
        {"tool tip animation off", 1000, 10, off, 50, H::NoAnimation},
        {"platform without window animation", 1000, 10, noPlatform, 50, H::NoAnimation},
    };
    for (const AnimationCase &c : cases)
        EXPECT_EQ(H::ChooseAnimation(c.sinceLast, c.length, c.settings, c.cursorY, top), c.expected) << c.name;
}

TEST(HintWindow, MessagesThatHideIt)
{
    // Declared before the hint so that it is destroyed after it: a widget needs a living
    // application for its whole life.
    ScopedApplication app;
    if (!app.HasWidgets())
        GTEST_SKIP() << "another test made an application without widgets";
    TFSHintWindow hint;
    struct
    {
        uint32_t message;
        bool hides;
    } cases[] = {
        {0x0100, true},   // key down
        {0x0111, true},   // command
        {0x0200, false},  // mouse move in the client area
        {0x0201, true},   // left button down
        {0x00A0, false},  // non-client mouse move: unlike the framework's rule
        {0x00A1, true},   // non-client left button down
        {0x00AC, true},   // non-client X button up
        {0x00AD, false},  // past the non-client buttons
        {0x000F, false},  // paint
    };
    for (const auto &c : cases)
        EXPECT_EQ(hint.IsHintMsg(c.message), c.hides) << std::hex << c.message;
    // The same message gives false from IsHintMsg in the table above, so the two rules must stay
    // separate.
    EXPECT_TRUE(TFSHintWindow::IsFrameworkHintMsg(0x00A0));
}

class HintWindowShown : public ::testing::Test
{
protected:
    // The hooks are plain function pointers, so these are static members, and the clock reads a
    // static value that a test can move forward.
    static int64_t Clock() { return s_now; }
    static TFSHintWindow::SystemSettings Settings() { return {true, true, true}; }
    static QPoint Cursor() { return {0, 0}; }
    static QRect Desktop() { return {0, 0, 1024, 768}; }

    void SetUp() override
    {
        m_app.reset(new ScopedApplication);
        // A skip in SetUp leaves before the hooks are set and keeps the test body from running,
        // but TearDown still runs, so it must cope with hooks that were not replaced.
        if (!m_app->HasWidgets())
            GTEST_SKIP() << "another test made an application without widgets";
        TFSHintWindow::Hooks &hooks = TFSHintWindow::TestHooks();
        hooks.clockMs = &Clock;
        hooks.settings = &Settings;
        hooks.cursorPos = &Cursor;
        hooks.desktop = &Desktop;
        // s_now is static and keeps what the previous test added, so each test starts it afresh.
        s_now = 10000;
    }
    void TearDown() override
    {
        // A default Hooks object drops all four replacements at once, so later tests do not see
        // this clock or desktop. The test's own hint is a local and is already gone when the
        // application ends here.
        TFSHintWindow::TestHooks() = TFSHintWindow::Hooks();
        m_app.reset();
    }

    std::unique_ptr<ScopedApplication> m_app;
    static int64_t s_now;
};

int64_t HintWindowShown::s_now = 0;

TEST_F(HintWindowShown, ActivationAnimatesOnlyShortHintsThatDoNotFollowClosely)
{
    TFSHintWindow hint;
    hint.ActivateHint(QRect(10, 10, 80, 16), "Short hint");
    EXPECT_EQ(hint.LastAnimation(), TFSHintWindow::Blend) << "the first hint animates";
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.Text(), "Short hint");

    s_now += 100;
    hint.ActivateHint(QRect(10, 10, 80, 16), "Next hint");
    EXPECT_EQ(hint.LastAnimation(), TFSHintWindow::NoAnimation) << "100 ms after the last one";

    // A full second has passed, so only the length of 100 can be the reason for no animation.
    s_now += 1000;
    hint.ActivateHint(QRect(10, 10, 400, 16), QString(100, 'x'));
    EXPECT_EQ(hint.LastAnimation(), TFSHintWindow::NoAnimation) << "100 characters";

    s_now += 1000;
    // The height grows to 16 + 4 = 20. Then 1000 + 80 passes 1024 and gives x = 944, and 760 + 20
    // passes 768 and gives y = 748.
    hint.ActivateHint(QRect(1000, 760, 80, 16), "Corner");
    EXPECT_EQ(hint.LastAnimation(), TFSHintWindow::Blend);
    // The activation's rectangle wins over the size the text would give.
    EXPECT_EQ(hint.geometry(), QRect(944, 748, 80, 20));
}

TEST_F(HintWindowShown, TextChangeSizesTheWindowToTheText)
{
    TFSHintWindow hint;
    hint.SetText("Resize the partition");
    // Measured with the hint's own font, so the expected size holds whatever font the machine
    // supplies. The margins are 6 pixels across and 4 down.
    const QFontMetrics metrics(hint.font());
    EXPECT_EQ(hint.size(), QSize(metrics.horizontalAdvance("Resize the partition") + 6, metrics.height() + 4));
}
}
