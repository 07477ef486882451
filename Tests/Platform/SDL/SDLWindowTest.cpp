/*
 * Drives SDL windows with synthetic events pushed onto the library's queue. The checks cover how
 * the engine turns those events into key and button states, hits, pointer positions and engine
 * events. Placement, focus, visibility and the shared GL context are checked as well. The fixture
 * creates a 320 by 240 window at 10, 20 and installs an event filter. It empties both queues
 * before each case and lets go of held keys and buttons after it. Tests push events and query the
 * window at once.
 */
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "App/Key.h"
#include "Foundation/Event.h"
#include "Math/Vec3.h"
#include "Platform/SDL/SDLKeys.h"
#include "Platform/SDL/SDLWindow.h"
#include "Support/DisplayEnvironment.h"
#include "Support/SyntheticInput.h"

using namespace Veltrane;

namespace
{
    using VeltraneTest::IdOf;
    using VeltraneTest::PushButton;
    using VeltraneTest::PushKey;
    using VeltraneTest::PushMotion;
    using VeltraneTest::Synthetic;

    // Drains the engine's event queue in order, so a test sees every event since SetUp's flush.
    std::vector<Event> TakeEvents()
    {
        std::vector<Event> events;
        while (PeekEvent()) events.push_back(WaitEvent());
        return events;
    }

    // Reads the flags SDL itself holds for the native window, so hidden and borderless are checked
    // as the library sees them.
    uint32_t FlagsOf(Window* window) { return SDL_GetWindowFlags(static_cast<SDLWindow*>(window)->native); }

    // Addresses the event by the window's SDL id. data2 carries the Synthetic mark, as the shared
    // push helpers' events do.
    void PushWindowEvent(Window* window, const uint8_t id)
    {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = IdOf(window);
        event.window.event = id;
        event.window.data2 = Synthetic;
        SDL_PushEvent(&event);
    }

    // What the library sends as the focus moves while Shift and W are held: it lets go of
    // both in the window left, and where the focus arrives sends Shift down at once and W
    // once it repeats.
    void MoveFocusHoldingShiftAndW(Window* from, Window* to)
    {
        // The order matters: key-ups in the window left, then focus lost and focus gained, then
        // Shift down. W comes last, first as a plain down and then as a repeat.
        PushKey(from, SDL_KEYUP, SDL_SCANCODE_W, KMOD_LSHIFT);
        PushKey(from, SDL_KEYUP, SDL_SCANCODE_LSHIFT);
        PushWindowEvent(from, SDL_WINDOWEVENT_FOCUS_LOST);
        PushWindowEvent(to, SDL_WINDOWEVENT_FOCUS_GAINED);
        PushKey(to, SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
        PushKey(to, SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LSHIFT);
        PushKey(to, SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LSHIFT, true);
    }

    // The bounds of display 0 give the expected full-screen size and the frame for centering.
    SDL_Rect Screen()
    {
        SDL_Rect screen = {};
        SDL_GetDisplayBounds(0, &screen);
        return screen;
    }

    class SDLWindowTest : public ::testing::Test
    {
    protected:
        Window* window = nullptr;

        void SetUp() override
        {
            // Tests rely on these numbers. The pointer is read relative to 10, 20, and the client
            // size equals 320 by 240.
            window = Window::Create("Test", 10, 20, 320, 240, Window::Titlebar);
            ASSERT_NE(nullptr, window);
            SDL_SetEventFilter(VeltraneTest::KeepSyntheticInput, nullptr);
            // The update followed by the flush discards the creation's own events, such as
            // activation, so each case's event list starts empty.
            window->Update();
            FlushEvents();
        }

        // What a window holds or was hit with as it goes is passed on to the next one: each
        // case's window starts from rest.
        void TearDown() override
        {
            // A case that released the window itself sets it to null, and this line skips the
            // second release.
            if (!window) return;
            window->FlushKeys();
            window->FlushMouse();
            window->Release();
        }
    };
}

// -1 marks a scancode with no engine key: lock keys, the non-US backslash, F13 and the modifiers.
// Modifiers reach their states through the modifier flags instead. Return and keypad Enter both
// give Enter.
TEST(SDLKeys, ScancodesTranslateToEngineKeys)
{
    const struct
    {
        SDL_Scancode scancode;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_0, Key::D0},
        {SDL_SCANCODE_1, Key::D1},
        {SDL_SCANCODE_9, Key::D9},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_RIGHTBRACKET, Key::CloseBracket},
        {SDL_SCANCODE_BACKSLASH, Key::Backslash},
        {SDL_SCANCODE_MINUS, Key::Subtract},
        {SDL_SCANCODE_GRAVE, Key::Tilde},
        {SDL_SCANCODE_RETURN, Key::Enter},
        {SDL_SCANCODE_KP_ENTER, Key::Enter},
        {SDL_SCANCODE_KP_0, Key::NumPad0},
        {SDL_SCANCODE_KP_1, Key::NumPad1},
        {SDL_SCANCODE_KP_9, Key::NumPad9},
        {SDL_SCANCODE_KP_PERIOD, Key::NumPadPeriod},
        {SDL_SCANCODE_KP_MINUS, Key::NumPadSubtract},
        {SDL_SCANCODE_DELETE, Key::Delete},
        {SDL_SCANCODE_INSERT, Key::Insert},
        {SDL_SCANCODE_CAPSLOCK, -1},
        {SDL_SCANCODE_NUMLOCKCLEAR, -1},
        {SDL_SCANCODE_NONUSBACKSLASH, -1},
        {SDL_SCANCODE_F13, -1},
        {SDL_SCANCODE_LSHIFT, -1},
        {SDL_SCANCODE_UNKNOWN, -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.key, TranslateScancode(entry.scancode)) << SDL_GetScancodeName(entry.scancode);
    // A value past SDL_NUM_SCANCODES also answers -1.
    EXPECT_EQ(-1, TranslateScancode(SDL_NUM_SCANCODES + 5));
}

TEST_F(SDLWindowTest, KeyDownIsSeenOnceAndRepeatsAreIgnored)
{
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_A);
    // The last argument marks a repeat. It changes nothing, so only one KeyDown event follows.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_A, 0, true);
    EXPECT_TRUE(window->KeyDown(Key::A));
    EXPECT_TRUE(window->KeyHit(Key::A));
    // Reading a hit uses it up, so the second KeyHit is false.
    EXPECT_FALSE(window->KeyHit(Key::A));
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_A);
    EXPECT_FALSE(window->KeyDown(Key::A));

    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(Event::KeyDown, events[0].id);
    EXPECT_EQ(Key::A, events[0].data);
    // Key events name no source window.
    EXPECT_EQ(nullptr, events[0].source);
    EXPECT_EQ(Event::KeyUp, events[1].id);
    EXPECT_EQ(Key::A, events[1].data);
}

TEST_F(SDLWindowTest, KeyPressedAndReleasedBetweenPollsIsOnlyHit)
{
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    // Down and up before any query leave the key up but one hit counted.
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_SPACE);
    EXPECT_FALSE(window->KeyDown(Key::Space));
    EXPECT_TRUE(window->KeyHit(Key::Space));
}

TEST_F(SDLWindowTest, UntranslatedKeysChangeNothing)
{
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_F13);
    window->Update();
    // Neither untranslated key sets a state anywhere in the keydown array.
    for (int key = 0; key < Window::KeyCount; ++key) EXPECT_FALSE(window->keydown[key]) << key;
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SDLWindowTest, ModifiersSetStatesWithoutEvents)
{
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    EXPECT_TRUE(window->KeyDown(Key::Shift));
    // The state follows the flags of the event. Right Ctrl sets both the general ControlKey and
    // RControlKey.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_LSHIFT | KMOD_RCTRL);
    EXPECT_TRUE(window->KeyDown(Key::ControlKey));
    EXPECT_TRUE(window->KeyDown(Key::RControlKey));
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LGUI, KMOD_LSHIFT | KMOD_RCTRL | KMOD_LGUI);
    EXPECT_TRUE(window->KeyDown(Key::WindowsKey));
    // The flags on Shift's release lack Shift, so Shift goes up while Ctrl, still in the flags,
    // stays down.
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_LSHIFT, KMOD_RCTRL | KMOD_LGUI);
    EXPECT_FALSE(window->KeyDown(Key::Shift));
    EXPECT_TRUE(window->KeyDown(Key::ControlKey));

    // Alt and Caps Lock leave every state as it was.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_RCTRL | KMOD_LGUI | KMOD_LALT);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_CAPSLOCK, KMOD_RCTRL | KMOD_LGUI | KMOD_LALT | KMOD_CAPS);
    EXPECT_FALSE(window->KeyDown(Key::Alt));
    EXPECT_FALSE(window->KeyDown(Key::CapsLock));
    EXPECT_FALSE(window->KeyDown(Key::Shift));
    EXPECT_TRUE(window->KeyDown(Key::ControlKey));
    // None of these modifier changes emits an engine event.
    EXPECT_TRUE(TakeEvents().empty());
}

// Every modifier event carries the flags of all of them, so a held modifier is reported
// again each time another one changes.
TEST_F(SDLWindowTest, EachModifierPressIsOneHit)
{
    // Shift held while both Ctrl keys are tapped, as the library reports it; the game
    // polls after each event.
    const struct
    {
        uint32_t type;
        SDL_Scancode scancode;
        uint16_t modifiers;
    } events[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
        {SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LSHIFT | KMOD_LCTRL},
        {SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_LSHIFT | KMOD_LCTRL | KMOD_RCTRL},
        {SDL_KEYUP, SDL_SCANCODE_RCTRL, KMOD_LSHIFT | KMOD_LCTRL},
        {SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_LSHIFT},
        {SDL_KEYUP, SDL_SCANCODE_LSHIFT, 0},
    };
    // Shift appears in five flag sets and Ctrl in four, yet each counts once, because a hit is
    // counted only as a key goes from up to down. Ctrl stays down from the left press until the
    // left release, so the right press adds no hit.
    int shifthits = 0;
    int controlhits = 0;
    for (const auto& event : events)
    {
        PushKey(window, event.type, event.scancode, event.modifiers);
        shifthits += window->KeyHit(Key::Shift) ? 1 : 0;
        controlhits += window->KeyHit(Key::ControlKey) ? 1 : 0;
    }
    EXPECT_EQ(1, shifthits);
    EXPECT_EQ(1, controlhits);
    EXPECT_FALSE(window->KeyDown(Key::Shift));
    EXPECT_FALSE(window->KeyDown(Key::ControlKey));
}

TEST_F(SDLWindowTest, KeysHeldWhileTheFocusGoesAndComesBackAreHitOnce)
{
    // The second window takes the focus as it is created, and the focus then moves there and back
    // while Shift and W are held.
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LSHIFT);
    EXPECT_TRUE(window->KeyHit(Key::W));
    EXPECT_TRUE(window->KeyHit(Key::Shift));

    const std::pair<Window*, Window*> moves[] = {{window, other}, {other, window}};
    for (const auto& move : moves)
    {
        MoveFocusHoldingShiftAndW(move.first, move.second);
        for (const int key : {Key::W, Key::Shift})
        {
            // The window left has both keys up after the library's key-ups.
            EXPECT_FALSE(move.first->KeyDown(key)) << key;
            EXPECT_TRUE(move.second->KeyDown(key)) << key;
            // The key-down arriving with the focus belongs to a key already held, so it is not a
            // new press and gives no hit.
            EXPECT_FALSE(move.second->KeyHit(key)) << key;
        }
    }

    // Let go and pressed again, it is a new press.
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_W, KMOD_LSHIFT);
    // Let go and pressed within the same window, W counts as a hit again.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LSHIFT);
    EXPECT_TRUE(window->KeyHit(Key::W));
    other->Release();
}

// W is let go before the focus leaves; Ctrl is held as it leaves and let go meanwhile, so
// the library sends it no key-down as the focus comes back. Each is pressed anew then.
TEST_F(SDLWindowTest, KeysLetGoBeforeOrWhileTheFocusIsAwayAreHitOnReturn)
{
    // W and Ctrl are tapped before the focus leaves, and their hits can still be read after the
    // focus is lost.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_W);
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_W);
    PushMotion(window, 5, 5);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    PushKey(window, SDL_KEYUP, SDL_SCANCODE_LCTRL);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(window->KeyHit(Key::W));
    EXPECT_TRUE(window->KeyHit(Key::ControlKey));

    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(window, 6, 6);
    // Ctrl was let go while away and so is pressed anew here. Unlike keys carried across the
    // focus, both count as hits.
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    PushKey(window, SDL_KEYDOWN, SDL_SCANCODE_W, KMOD_LCTRL);
    EXPECT_TRUE(window->KeyHit(Key::W));
    EXPECT_TRUE(window->KeyHit(Key::ControlKey));
    EXPECT_TRUE(window->KeyDown(Key::W));
}

TEST_F(SDLWindowTest, LeftAndRightButtonsAreOneAndTwo)
{
    PushButton(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 7);
    PushButton(window, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 6, 8);
    PushButton(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 240);
    // Down then up before the query: the button is not down, one hit is counted, and that hit is
    // used up by reading it.
    EXPECT_FALSE(window->MouseDown(1));
    EXPECT_TRUE(window->MouseHit(1));
    EXPECT_FALSE(window->MouseHit(1));
    EXPECT_TRUE(window->MouseDown(2));
    // The stored pointer follows the last button event, here 0, 240, the client area's bottom
    // edge.
    EXPECT_EQ(0, window->MouseX());
    EXPECT_EQ(240, window->MouseY());

    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(3u, events.size());
    // Each event keeps its own coordinates, not the latest pointer position.
    const int expected[3][4] = {{Event::MouseDown, 1, 5, 7}, {Event::MouseUp, 1, 6, 8}, {Event::MouseDown, 2, 0, 240}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i][0], events[i].id) << i;
        EXPECT_EQ(expected[i][1], events[i].data) << i;
        EXPECT_EQ(expected[i][2], events[i].x) << i;
        EXPECT_EQ(expected[i][3], events[i].y) << i;
        EXPECT_EQ(nullptr, events[i].source) << i;
    }
}

// A button pressed in one window is let go outside both: the library tells of the release
// to the other window when that one has the focus, or to none when none of them has it.
TEST_F(SDLWindowTest, ButtonLetGoOutsideItsWindowIsUpWhenThePointerComesBack)
{
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    // The first round lets go over the other window, and the second sends the release to no window
    // at all.
    for (Window* const over : {other, static_cast<Window*>(nullptr)})
    {
        PushButton(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 40, 40);
        EXPECT_TRUE(window->MouseDown(1));
        PushWindowEvent(window, SDL_WINDOWEVENT_LEAVE);
        if (over) PushWindowEvent(over, SDL_WINDOWEVENT_ENTER);
        // The motion carries the left mask because the button is still held while the pointer is
        // away.
        PushMotion(over ? over : window, 600, 400, SDL_BUTTON_LMASK);
        PushButton(over, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 600, 400);
        if (over) PushWindowEvent(over, SDL_WINDOWEVENT_LEAVE);
        PushWindowEvent(window, SDL_WINDOWEVENT_ENTER);
        PushMotion(window, 40, 40);
        // When the pointer comes back, the window reports the button up and keeps the one hit from
        // the press. The other window never saw a press.
        EXPECT_FALSE(window->MouseDown(1)) << (over ? "over the other window" : "over none");
        EXPECT_TRUE(window->MouseHit(1));
        EXPECT_FALSE(other->MouseDown(1));
        EXPECT_FALSE(other->MouseHit(1));
    }
    other->Release();
}

TEST_F(SDLWindowTest, OtherButtonsAreNotTranslated)
{
    PushButton(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 7);
    PushButton(window, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 5, 7);
    // Middle and X1 set none of the buttons up to ButtonCount and emit no events.
    for (int button = 1; button <= Window::ButtonCount; ++button) EXPECT_FALSE(window->MouseDown(button)) << button;
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SDLWindowTest, PointerMovesAreStoredAndEmitted)
{
    PushMotion(window, 33, 44);
    const Vec3 position = window->GetMousePosition();
    EXPECT_EQ(33.0f, position.x);
    EXPECT_EQ(44.0f, position.y);
    EXPECT_EQ(0.0f, position.z);
    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(Event::MouseMove, events[0].id);
    EXPECT_EQ(0, events[0].data);
    EXPECT_EQ(33, events[0].x);
    EXPECT_EQ(44, events[0].y);
}

TEST_F(SDLWindowTest, EventsReachTheirOwnWindowWhicheverWindowPumps)
{
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    // Events go to the other window, and a pump made through the first window must route them by
    // window id.
    PushKey(other, SDL_KEYDOWN, SDL_SCANCODE_B);
    PushButton(other, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2);
    window->Update();
    EXPECT_FALSE(window->keydown[Key::B]);
    EXPECT_FALSE(window->mousedown[0]);
    EXPECT_TRUE(other->keydown[Key::B]);
    EXPECT_TRUE(other->mousedown[0]);
    // The library lets go of them as the window goes: the next case starts from rest.
    PushKey(other, SDL_KEYUP, SDL_SCANCODE_B);
    PushButton(other, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 2);
    window->Update();
    other->Release();
}

// A tap made in a window that closed with the focus before the engine heard of it is heard at
// once, a KeyDown and a KeyUp, and counts one hit in the window the focus comes to next, where
// the game read the hits of the window that closed.
TEST_F(SDLWindowTest, ATapInAWindowClosedWithTheFocusCountsWhereTheFocusComesNext)
{
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    // The other window has the focus from its creation, and the tap is pushed there and the window
    // released before any query.
    EXPECT_FALSE(other->KeyHit(Key::B));
    PushKey(other, SDL_KEYDOWN, SDL_SCANCODE_B);
    PushKey(other, SDL_KEYUP, SDL_SCANCODE_B);
    other->Release();
    // The first window does not have the focus yet, so no hit shows there, but the KeyDown and
    // KeyUp events are already emitted.
    EXPECT_FALSE(window->KeyHit(Key::B));
    std::vector<int> heard;
    for (const Event& event : TakeEvents())
        if (event.data == Key::B) heard.push_back(event.id);
    EXPECT_EQ(std::vector<int>({Event::KeyDown, Event::KeyUp}), heard);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    // Once the focus arrives, the tap counts one hit, which is used up, and the key is not down.
    EXPECT_TRUE(window->KeyHit(Key::B));
    EXPECT_FALSE(window->KeyHit(Key::B));
    EXPECT_FALSE(window->KeyDown(Key::B));
}

TEST_F(SDLWindowTest, CloseSetsTheFlagAndLeavesTheWindowOpen)
{
    EXPECT_FALSE(window->Closed());
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    // The flag stays set on a second read, and the window is not hidden by the close.
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(window->Closed());
    EXPECT_EQ(0u, FlagsOf(window) & SDL_WINDOW_HIDDEN);
    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(Event::WindowClose, events[0].id);
    EXPECT_EQ(window, events[0].source);
}

TEST_F(SDLWindowTest, CreatePlacesTheWindowAndKnowsThePointer)
{
    EXPECT_EQ(10, window->GetX());
    EXPECT_EQ(20, window->GetY());
    EXPECT_EQ(320, window->GetWidth());
    EXPECT_EQ(240, window->GetHeight());
    // Window size and client size are both 320 by 240 for this titlebar window.
    EXPECT_EQ(320, window->GetClientWidth());
    EXPECT_EQ(240, window->GetClientHeight());
    int pointerx = 0;
    int pointery = 0;
    SDL_GetGlobalMouseState(&pointerx, &pointery);
    // The mouse position is the global pointer less the window's position 10, 20.
    EXPECT_EQ(pointerx - 10, window->MouseX());
    EXPECT_EQ(pointery - 20, window->MouseY());
}

TEST(SDLWindow, CenteredWindowSitsInTheMiddleOfTheScreen)
{
    // The 0, 0 position is ignored. On a screen 1920 wide starting at 0, the expected x is 0 + 0.5
    // * 1120 = 560, cut to an int.
    Window* window = Window::Create("Centred", 0, 0, 800, 600, Window::Titlebar | Window::Center);
    ASSERT_NE(nullptr, window);
    const SDL_Rect screen = Screen();
    EXPECT_EQ(static_cast<int>(screen.x + 0.5f * (screen.w - 800)), window->GetX());
    EXPECT_EQ(static_cast<int>(screen.y + 0.5f * (screen.h - 600)), window->GetY());
    EXPECT_EQ(800, window->GetWidth());
    window->Release();
}

TEST(SDLWindow, FullScreenCoversTheScreenAndIgnoresLayout)
{
    // Full screen ignores the given 50, 60, 100, 100, and the later SetLayout changes neither its
    // position nor its size.
    Window* window = Window::Create("Full", 50, 60, 100, 100, Window::FullScreen);
    ASSERT_NE(nullptr, window);
    const SDL_Rect screen = Screen();
    EXPECT_EQ(0, window->GetX());
    EXPECT_EQ(0, window->GetY());
    EXPECT_EQ(screen.w, window->GetClientWidth());
    EXPECT_EQ(screen.h, window->GetClientHeight());
    window->SetLayout(5, 5, 50, 50);
    EXPECT_EQ(screen.w, window->GetClientWidth());
    EXPECT_EQ(0, window->GetX());
    EXPECT_NE(0u, FlagsOf(window) & SDL_WINDOW_BORDERLESS);
    window->Release();
}

TEST_F(SDLWindowTest, SetLayoutMovesAndResizesWithOneSizeEvent)
{
    window->SetLayout(30, 40, 400, 300);
    EXPECT_EQ(30, window->GetX());
    EXPECT_EQ(40, window->GetY());
    EXPECT_EQ(400, window->GetClientWidth());
    EXPECT_EQ(300, window->GetClientHeight());
    // The update pumps the resize, which should yield exactly one WindowSize event with the new
    // client size and the window as source.
    window->Update();

    int sizes = 0;
    for (const Event& event : TakeEvents())
    {
        if (event.id != Event::WindowSize) continue;
        ++sizes;
        EXPECT_EQ(window, event.source);
        EXPECT_EQ(400, event.x);
        EXPECT_EQ(300, event.y);
    }
    EXPECT_EQ(1, sizes);
}

// Other programs on the same display may take the focus at any moment, so what is
// checked is what creation and activation do at once, without pumping their events.
TEST_F(SDLWindowTest, ShownWindowsTakeFocusAndBecomeCurrent)
{
    EXPECT_EQ(window, Window::GetCurrent());
    // The fixture's window is both the current window and keywindow. Creating another moves both,
    // and the deactivation comes before the activation.
    EXPECT_EQ(window, SDLWindow::keywindow);
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(other, Window::GetCurrent());
    EXPECT_EQ(other, SDLWindow::keywindow);

    std::vector<Event> events = TakeEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(Event::WindowDeactivate, events[0].id);
    EXPECT_EQ(window, events[0].source);
    EXPECT_EQ(Event::WindowActivate, events[1].id);
    EXPECT_EQ(other, events[1].source);

    // Activate moves both back at once, and releasing the other window leaves the first one
    // current.
    window->Activate();
    EXPECT_EQ(window, Window::GetCurrent());
    EXPECT_EQ(window, SDLWindow::keywindow);
    other->Release();
    EXPECT_EQ(window, Window::GetCurrent());
}

TEST_F(SDLWindowTest, ActiveFollowsTheFocus)
{
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(window->Active());
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(window->Active());
    // Regaining focus keeps the window current, and the two focus changes give exactly two events.
    EXPECT_EQ(window, Window::GetCurrent());
    const std::vector<Event> events = TakeEvents();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(Event::WindowDeactivate, events[0].id);
    EXPECT_EQ(Event::WindowActivate, events[1].id);
}

TEST_F(SDLWindowTest, HiddenWindowsStayHiddenAndNeverBecomeCurrent)
{
    // A hidden window stays hidden through InitGraphics, MakeCurrent and Update, and never
    // replaces the current window.
    Window* hidden = Window::Create("", 0, 0, 240, 160, Window::Hidden);
    ASSERT_NE(nullptr, hidden);
    hidden->InitGraphics(2, 0);
    hidden->MakeCurrent();
    hidden->Update();
    EXPECT_NE(0u, FlagsOf(hidden) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(window, Window::GetCurrent());
    EXPECT_FALSE(hidden->Active());

    hidden->Release();
    EXPECT_EQ(window, Window::GetCurrent());
}

TEST(SDLWindow, HiddenFullScreenWindowStaysHiddenToo)
{
    Window* window = Window::Create("", 0, 0, 240, 160, Window::FullScreen | Window::Hidden);
    ASSERT_NE(nullptr, window);
    EXPECT_NE(0u, FlagsOf(window) & SDL_WINDOW_HIDDEN);
    // With only a hidden window open, there is no current window and no keywindow.
    EXPECT_EQ(nullptr, Window::GetCurrent());
    EXPECT_EQ(nullptr, SDLWindow::keywindow);
    window->Release();
}

TEST(SDLWindow, HiddenWindowIsShownOnRequest)
{
    Window* window = Window::Create("", 0, 0, 240, 160, Window::Hidden);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(nullptr, Window::GetCurrent());
    window->Show();
    EXPECT_EQ(0u, FlagsOf(window) & SDL_WINDOW_HIDDEN);
    window->Hide();
    EXPECT_NE(0u, FlagsOf(window) & SDL_WINDOW_HIDDEN);
    window->Release();
}

TEST_F(SDLWindowTest, DestroyingTheCurrentWindowLeavesNone)
{
    EXPECT_EQ(window, Window::GetCurrent());
    window->Release();
    // Nulling the pointer makes TearDown skip the window already released.
    window = nullptr;
    EXPECT_EQ(nullptr, Window::GetCurrent());
}

// The pointer is measured in the client area with y downward, as the mouse queries
// report it. The stored position follows only when the motion event arrives, and other
// programs' windows on the same display may get that event, so the system pointer is
// what is checked.
TEST_F(SDLWindowTest, SetMousePositionMovesThePointerInClientCoordinates)
{
    // Client 50, 60 on a window at 10, 20 puts the system pointer at 60, 80. The third argument
    // does not move it.
    window->SetMousePosition(50, 60, 7);
    int pointerx = 0;
    int pointery = 0;
    SDL_GetGlobalMouseState(&pointerx, &pointery);
    EXPECT_EQ(10 + 50, pointerx);
    EXPECT_EQ(20 + 60, pointery);
}

TEST_F(SDLWindowTest, OneContextDrawsIntoEveryWindow)
{
    Window* other = Window::Create("Other", 400, 20, 200, 100, Window::Titlebar);
    ASSERT_NE(nullptr, other);
    window->InitGraphics(2, 0);
    // The two windows get different second arguments, yet the texture made in the first is seen
    // from the second, so one context serves both. It reports no sample buffers.
    other->InitGraphics(2, 4);

    window->MakeCurrent();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const unsigned char pixel[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Fixed-function state must be there: the renderer relies on it.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

    other->MakeCurrent();
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));
    GLint samplebuffers = -1;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &samplebuffers);
    EXPECT_EQ(0, samplebuffers);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char read[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, read);
    // The green channel of the pixel read back is 255 after the clear to green.
    EXPECT_EQ(255, read[1]);
    // Flipping both ways leaves no GL error.
    other->Flip(false);
    other->Flip(true);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    other->Release();
}

TEST(SDLWindow, ContextOutlivesAProbeWindow)
{
    // The hidden probe window's context and texture outlive its release: the game window created
    // later still sees the texture.
    Window* probe = Window::Create("", 0, 0, 240, 160, Window::Hidden);
    ASSERT_NE(nullptr, probe);
    probe->InitGraphics(2, 0);
    probe->MakeCurrent();
    ASSERT_NE(nullptr, glGetString(GL_VERSION));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    probe->Release();

    Window* window = Window::Create("Game", 0, 0, 320, 240, Window::Titlebar);
    ASSERT_NE(nullptr, window);
    window->InitGraphics(2, 0);
    window->MakeCurrent();
    EXPECT_EQ(GL_TRUE, glIsTexture(texture));
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    window->Release();
}
