/*
 * Exercises Window's input and state bookkeeping through FakeWindow, which has no native side:
 * keys and buttons are fed directly and each Update pump is counted. A press sets both a down and
 * a hit flag; the hit survives a release until one poll reads and clears it, and the flush calls
 * clear both. Codes outside the key and button tables keep no state. The current-window pointer is
 * followed through Activate and Release, and Window::Create is checked to go through the installed
 * Backend function or end the process when none is set.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Key.h"
#include "App/Window.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // A window without a native side: input is fed directly, and every pump is counted.
    class FakeWindow : public Window
    {
    public:
        // Incremented by each Update call; the pump test compares it with the number of queries
        // made.
        int updates = 0;

        void InitGraphics(int, int) override {}
        void MakeCurrent() override {}
        void Update() override { ++updates; }
        void Show() override {}
        void Hide() override {}
        void SetLayout(int, int, int, int) override {}
        // Activate is how the fake becomes current, by setting the static pointer that GetCurrent
        // returns.
        void Activate() override { current = this; }
        void SetMousePosition(int, int, int) override {}
        void Flip(bool) override {}
        void HideMouse() override {}
        void ShowMouse() override {}

        // Exposes PressButton so tests can drive single mouse buttons without going through
        // SetMouse.
        void Press(const int button, const bool down) { PressButton(button, down); }
    };

    // Its destructor sets the caller's flag, so a test can see that a window deleted its context.
    class Tracked : public Keepable
    {
    public:
        bool* deleted;
        explicit Tracked(bool* deleted) : deleted(deleted) {}
        ~Tracked() override { *deleted = true; }
    };
}

TEST(Window, KeyPressedAndReleasedBetweenPollsIsHitOnceAndNotDown)
{
    FakeWindow window;
    // Pressed and released before any poll: down is false again, yet the hit is kept for exactly
    // one read.
    window.SetKey(Key::Space, true);
    window.SetKey(Key::Space, false);
    EXPECT_FALSE(window.KeyDown(Key::Space));
    EXPECT_TRUE(window.KeyHit(Key::Space));
    EXPECT_FALSE(window.KeyHit(Key::Space));
}

TEST(Window, HeldKeyStaysDownAndIsHitOnce)
{
    FakeWindow window;
    window.SetKey(Key::A, true);
    EXPECT_TRUE(window.KeyHit(Key::A));
    EXPECT_TRUE(window.KeyDown(Key::A));
    EXPECT_FALSE(window.KeyHit(Key::A));
    EXPECT_TRUE(window.KeyDown(Key::A));
    EXPECT_FALSE(window.KeyDown(Key::B));
    // Set down again while held, it is no new press.
    window.SetKey(Key::A, true);
    EXPECT_FALSE(window.KeyHit(Key::A));
    // A release followed by a press is a fresh press and raises the hit again.
    window.SetKey(Key::A, false);
    window.SetKey(Key::A, true);
    EXPECT_TRUE(window.KeyHit(Key::A));
}

TEST(Window, FlushKeysClearsDownAndHit)
{
    FakeWindow window;
    window.SetKey(Key::Escape, true);
    window.FlushKeys();
    EXPECT_FALSE(window.KeyDown(Key::Escape));
    EXPECT_FALSE(window.KeyHit(Key::Escape));
}

TEST(Window, MouseButtonHitSurvivesReleaseUntilPolled)
{
    FakeWindow window;
    window.Press(1, true);
    EXPECT_TRUE(window.MouseHit(1));
    EXPECT_FALSE(window.MouseHit(1));
    EXPECT_TRUE(window.MouseDown(1));
    window.Press(1, false);
    // Button 2 goes down and up unpolled; its hit must still be there afterwards, as with keys.
    window.Press(2, true);
    window.Press(2, false);
    EXPECT_FALSE(window.MouseDown(1));
    EXPECT_FALSE(window.MouseDown(2));
    EXPECT_TRUE(window.MouseHit(2));
    window.Press(1, true);
    window.FlushMouse();
    EXPECT_FALSE(window.MouseDown(1));
    EXPECT_FALSE(window.MouseHit(1));
}

TEST(Window, SetMouseStoresPositionAndAccumulatesHits)
{
    FakeWindow window;
    // Slot n-1 of the array is button n: slots 0 and 4 make buttons 1 and 5 hit, as the checks
    // below expect.
    bool pressed[Window::ButtonCount] = {true, false, false, false, true};
    window.SetMouse(10.9f, -3.7f, 4.0f, pressed);
    bool released[Window::ButtonCount] = {};
    // This call releases every button; position and wheel come from it, while the hits from the
    // first call remain.
    window.SetMouse(11.0f, 12.0f, 4.0f, released);
    EXPECT_EQ(11, window.MouseX());
    EXPECT_EQ(12, window.MouseY());
    EXPECT_EQ(4, window.MouseZ());
    EXPECT_FALSE(window.MouseDown(1));
    EXPECT_TRUE(window.MouseHit(1));
    EXPECT_FALSE(window.MouseHit(2));
    EXPECT_TRUE(window.MouseHit(5));
    const Vec3 position = window.GetMousePosition();
    EXPECT_EQ(11.0f, position.x);
    EXPECT_EQ(12.0f, position.y);
    // z of GetMousePosition stays 0 even though MouseZ reports the wheel value 4.
    EXPECT_EQ(0.0f, position.z);
}

TEST(Window, MouseCoordinatesTruncateTowardZero)
{
    FakeWindow window;
    bool none[Window::ButtonCount] = {};
    // Coordinates become ints by truncation: 10.9 gives 10 and -3.7 gives -3, not -4.
    window.SetMouse(10.9f, -3.7f, 0, none);
    EXPECT_EQ(10, window.MouseX());
    EXPECT_EQ(-3, window.MouseY());
}

TEST(Window, CodesOutsideTheTablesHaveNoState)
{
    FakeWindow window;
    window.SetKey(-1, true);
    window.SetKey(256, true);
    // Buttons run from 1 to ButtonCount, so 0 and 6 are out of range, as keys -1 and 256 are.
    window.Press(0, true);
    window.Press(6, true);
    for (const int key : {-1, 256, 100000})
    {
        EXPECT_FALSE(window.KeyDown(key)) << key;
        EXPECT_FALSE(window.KeyHit(key)) << key;
    }
    for (const int button : {-1, 0, 6})
    {
        EXPECT_FALSE(window.MouseDown(button)) << button;
        EXPECT_FALSE(window.MouseHit(button)) << button;
    }
    // Key 256 must not land in the last valid slot 255.
    EXPECT_FALSE(window.KeyDown(255));
}

TEST(Window, MinimizeMaximizeRestoreOnlyRecordState)
{
    FakeWindow window;
    window.Minimize();
    EXPECT_TRUE(window.Minimized());
    EXPECT_FALSE(window.Maximized());
    window.Maximize();
    EXPECT_FALSE(window.Minimized());
    EXPECT_TRUE(window.Maximized());
    window.Restore();
    EXPECT_FALSE(window.Minimized());
    EXPECT_FALSE(window.Maximized());
}

TEST(Window, QueriesPumpEventsButFlushesAndTouchDoNot)
{
    FakeWindow window;
    window.KeyDown(Key::A);
    window.MouseHit(1);
    window.GetClientWidth();
    window.Closed();
    // Each of the four queries pumped events once.
    EXPECT_EQ(4, window.updates);
    window.FlushKeys();
    window.FlushMouse();
    EXPECT_EQ(0.0f, window.GetTouchPosition(3).x);
    EXPECT_EQ(0.0f, window.GetTouchPosition(3).y);
    EXPECT_FALSE(window.TouchDown(0));
    EXPECT_FALSE(window.TouchHit(0));
    EXPECT_EQ(4, window.updates);
}

TEST(Window, DestroyingTheCurrentWindowLeavesNoneAndDeletesItsContext)
{
    bool contextdeleted = false;
    FakeWindow* window = new FakeWindow;
    window->context = new Tracked(&contextdeleted);
    EXPECT_EQ(nullptr, Window::GetCurrent());
    window->Activate();
    EXPECT_EQ(window, Window::GetCurrent());
    // Release destroys the window; its context is deleted with it and the current pointer is
    // cleared.
    window->Release();
    EXPECT_TRUE(contextdeleted);
    EXPECT_EQ(nullptr, Window::GetCurrent());
}

TEST(Window, DestroyingAnotherWindowKeepsTheCurrentOne)
{
    FakeWindow current;
    current.Activate();
    FakeWindow* other = new FakeWindow;
    other->Release();
    EXPECT_EQ(&current, Window::GetCurrent());
}

namespace
{
    std::string madetitle;

    // Has the Backend signature and records its arguments in madetitle, so the test can check what
    // Create forwarded.
    Window* MakeFake(const std::string& title, int x, int y, int width, int height, int style)
    {
        madetitle = title + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                    std::to_string(height) + " " + std::to_string(style);
        return new FakeWindow;
    }
}

TEST(Window, CreateGoesToTheInstalledBackEndAndIsFatalWithoutOne)
{
    // The missing back end is fatal, so that call runs in a child process whose output and exit
    // status are captured.
    const auto outcome = VeltraneTest::RunInChild([] {
        Window::Backend = nullptr;
        Window::Create("Game", 0, 0, 320, 240, Window::Titlebar);
    });
    EXPECT_EQ(outcome.output, "Error: No window back end is installed.\n");
    EXPECT_EQ(outcome.status, 1);

    Window::Backend = MakeFake;
    Window* const window = Window::Create("Game", 1, 2, 320, 240, Window::Titlebar | Window::Center);
    // Cleared at once so later code starts with no back end.
    Window::Backend = nullptr;
    ASSERT_NE(dynamic_cast<FakeWindow*>(window), nullptr);
    // The style arrives as the OR of the two flags, printed as one integer.
    EXPECT_EQ(madetitle, "Game 1 2 320 240 17");
    window->Release();
}
