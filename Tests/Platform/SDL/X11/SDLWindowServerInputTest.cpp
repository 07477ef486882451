#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Key.h"
#include "Foundation/Event.h"
#include "Foundation/System.h"
#include "Platform/SDL/SDLWindow.h"
#include "ServerInput.h"

// Window is the server's window here; the engine's is named in full.
using Veltrane::Key;
using VeltraneTest::ServerInput;

namespace
{
    ServerInput& Server() { return *ServerInput::instance; }

    // A game's two windows side by side, or its one window, and another program's window
    // that can take the focus from them; the pointer starts off all of them. The game polls
    // once after each step, or as many times as it likes, through the windows it has.
    class Desktop
    {
    public:
        Veltrane::Window* a = nullptr;
        Veltrane::Window* b = nullptr;

        explicit Desktop(const bool two, const int polls = 1) : polls(polls)
        {
            a = Make('A');
            KeepOpenGLLoaded();
            if (two) b = Make('B');
            library = ServerInput::LibraryDisplay(a);
            other = Server().MakeOtherProgramWindow();
            Server().MovePointer(900, 700);
            Poll();
            AwaitClicks();
            // What the last case left to hear is none of this one's.
            Veltrane::FlushEvents();
        }

        // Whatever a case left held is let go, so that the next starts from rest.
        ~Desktop()
        {
            for (const std::string& key : keys) Server().Key(key.c_str(), false);
            for (const int button : buttons) Server().Button(ServerButton(button), false);
            Server().Repeat(true);
            Poll();
            // A release the library never saw leaves its own state down: a click it sees in
            // full brings that back to rest for the next case.
            if (SDL_GetMouseState(nullptr, nullptr) != 0)
            {
                Server().MovePointer(60, 70);
                for (const int button : {1, 3})
                {
                    Server().Button(button, true);
                    Server().Button(button, false);
                }
                Poll();
            }
            Server().DestroyOtherProgramWindow(other);
            // A window passes on what it holds or was hit with as it goes: the next case's
            // window starts from rest.
            for (Veltrane::Window* window : {a, b})
            {
                if (!window) continue;
                window->FlushKeys();
                window->FlushMouse();
            }
            if (b) b->Release();
            if (a) a->Release();
            Veltrane::SDLWindow::PumpEvents();
            Veltrane::FlushEvents();
        }

        // Steps are separated by spaces, and the game polls after each; steps joined by
        // commas happen with no poll between. A, B and O move the focus to window A, B or
        // the other program; +name and -name press and let go of the key of that X name,
        // +1 and -1 the left button, +2 and -2 the right one; @a, @a2, @b and @off move the
        // pointer to a place in A, another in A, one in B and one off every window; ~ waits
        // until a held key has repeated a few times; norepeat turns the key repeat off; xA and
        // xB are the game closing window A or B, nA and nB the game making it anew (closing
        // the one it has first), which takes the focus as it comes up, and nB@A making B over
        // A, at its place and size; p is the engine hearing what has happened without the game
        // reading it, as the program does at the start of every frame before the game's script
        // runs; rB has the game read the hits of window B alone. A step marked ! is made when
        // the library next asks the server for the buttons, as the game polls after it; one
        // marked ^ as the library hides the next window the game closes, just before it forgets
        // the window: the server sends the window the input, which the library reads only once
        // it has forgotten it.
        void Play(const std::string& steps, const int key, const int button = 1)
        {
            const bool clicking = steps.find("+1") != std::string::npos || steps.find("+2") != std::string::npos;
            std::istringstream words(steps);
            std::string word;
            while (words >> word)
            {
                std::istringstream joined(word);
                std::string step;
                bool focused = false;
                std::vector<std::string> atquery;
                std::vector<std::string> atdestroy;
                bool destroying = false;
                while (std::getline(joined, step, ','))
                {
                    if (step[0] == '!') atquery.push_back(step.substr(1));
                    else if (step[0] == '^') atdestroy.push_back(step.substr(1));
                    else
                    {
                        if (!atdestroy.empty()) At(X_UnmapWindow, atdestroy);
                        destroying = destroying || !atdestroy.empty();
                        atdestroy.clear();
                        Do(step);
                    }
                    focused = focused || step == "A" || step == "B" || step == "O" || step[0] == 'n';
                }
                if (destroying)
                {
                    EXPECT_TRUE(Server().Made()) << word << ": the library hid no window";
                }
                if (!atquery.empty()) At(X_QueryPointer, atquery);
                Poll();
                if (!atquery.empty())
                {
                    EXPECT_TRUE(Server().Made()) << word << ": the library did not ask the server";
                }
                if (focused && clicking) AwaitClicks();
                for (int i = 0; i < polls; ++i)
                {
                    for (Veltrane::Window* window : {a, b})
                    {
                        if (!window) continue;
                        const bool reads = !only || window == (only == 'A' ? a : b);
                        window->KeyDown(key);
                        keyhits += reads && window->KeyHit(key) ? 1 : 0;
                        window->MouseDown(button);
                        clicks += reads && window->MouseHit(button) ? 1 : 0;
                    }
                }
            }
        }

        // The hits the game read in either window, of the key and of the button it played.
        int keyhits = 0;
        int clicks = 0;

    private:
        const int polls;
        // The one window whose hits the game reads, or none for both.
        char only = 0;
        Display* library = nullptr;
        ::Window other = 0;
        std::vector<std::string> keys;
        std::vector<int> buttons;

        // The library's right button is the server's third.
        static int ServerButton(const int button) { return button == 2 ? 3 : button; }

        // The library drops a click that comes within moments of a focus change, taking
        // it for the click that gave the focus: a case that clicks waits them out.
        static void AwaitClicks() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

        // The library sets its OpenGL up anew for the first window made after the last one has
        // gone, which takes a good part of a case's time: a hidden window of the test's own,
        // that no case sees, keeps it set up.
        static void KeepOpenGLLoaded()
        {
            static SDL_Window* const keeper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            static_cast<void>(keeper);
        }

        static Veltrane::Window* Make(const char name, const bool overa = false)
        {
            return name == 'A' || overa
                       ? Veltrane::Window::Create(std::string(1, name), 10, 20, 320, 240, Veltrane::Window::Titlebar)
                       : Veltrane::Window::Create("B", 400, 20, 200, 100, Veltrane::Window::Titlebar);
        }

        // The steps are made when the library next sends a request of the kind given.
        void At(const int request, const std::vector<std::string>& steps)
        {
            Server().AtNextRequest(library, request, [this, steps] {
                for (const std::string& later : steps) Do(later);
            });
        }

        // Everything the server sent the library so far is in its queue once this returns: a
        // round trip on the library's own connection, which outlives its windows, reads every
        // event sent before it.
        void Settle() const { XSync(library, False); }

        // A game without a window has nothing to poll.
        void Poll() const
        {
            Settle();
            Veltrane::Window* const window = a ? a : b;
            if (window) window->Update();
        }

        void Do(const std::string& step)
        {
            const std::string name = step.substr(1);
            if (step == "A") Server().Focus(ServerInput::NativeOf(a));
            else if (step == "B") Server().Focus(ServerInput::NativeOf(b));
            else if (step == "O") Server().Focus(other);
            else if (step == "~")
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(ServerInput::RepeatDelay + 4 * ServerInput::RepeatInterval));
            else if (step == "norepeat") Server().Repeat(false);
            else if (step == "p") Poll();
            else if (step == "rB") only = 'B';
            else if (step[0] == 'x' || step[0] == 'n')
            {
                // What the player did before the game closes its window has reached it, and
                // what the player does next comes after the server has closed it.
                Settle();
                Veltrane::Window*& window = step[1] == 'A' ? a : b;
                if (window) window->Release();
                Settle();
                window = step[0] == 'n' ? Make(step[1], step == "nB@A") : nullptr;
            }
            else if (step == "@a") Server().MovePointer(60, 70);
            else if (step == "@a2") Server().MovePointer(200, 150);
            else if (step == "@b") Server().MovePointer(450, 50);
            else if (step == "@off") Server().MovePointer(900, 700);
            else if (name == "1" || name == "2")
            {
                const int button = name[0] - '0';
                Server().Button(ServerButton(button), step[0] == '+');
                Hold(buttons, button, step[0] == '+');
            }
            else
            {
                Server().Key(name.c_str(), step[0] == '+');
                Hold(keys, name, step[0] == '+');
            }
        }

        template <typename Input>
        static void Hold(std::vector<Input>& held, const Input& input, const bool down)
        {
            if (down) held.push_back(input);
            else held.erase(std::remove(held.begin(), held.end(), input), held.end());
        }
    };

    // A game polls once a frame, or many times a frame.
    const int Polls[] = {1, 50};

    // What a script that follows the events of a key or button heard, in order: D for each
    // KeyDown or MouseDown, U for each KeyUp or MouseUp.
    std::string Heard(const int down, const int up, const int data)
    {
        std::string heard;
        while (Veltrane::PeekEvent())
        {
            const Veltrane::Event event = Veltrane::WaitEvent();
            if (event.data != data) continue;
            if (event.id == down) heard += 'D';
            if (event.id == up) heard += 'U';
        }
        return heard;
    }

    // What a script that follows the key's events heard last: down or up.
    bool LastHeard(const int key)
    {
        const std::string heard = Heard(Veltrane::Event::KeyDown, Veltrane::Event::KeyUp, key);
        return !heard.empty() && heard.back() == 'D';
    }

    // A key played through the steps, read at the end in window A or B: whether it is
    // down, how many hits the game read in either window, and, but for a modifier (a state,
    // heard of through no events), the events a script following the key heard, or where
    // none are given whether it heard the key last go down.
    struct KeyCase
    {
        const char* what;
        bool two;
        const char* steps;
        int key;
        char reader;
        bool down;
        int hits;
        const char* heard = nullptr;
    };

    void PlayKeys(const std::vector<KeyCase>& cases)
    {
        for (const int polls : Polls)
        {
            for (const KeyCase& entry : cases)
            {
                Desktop desktop(entry.two, polls);
                desktop.Play(entry.steps, entry.key);
                Veltrane::Window* const reader = entry.reader == 'A' ? desktop.a : desktop.b;
                const std::string what = std::string(entry.what) + ", " + std::to_string(polls) + " polls a frame";
                EXPECT_EQ(entry.down, reader->KeyDown(entry.key)) << what;
                EXPECT_EQ(entry.hits, desktop.keyhits) << what;
                if (entry.heard)
                {
                    EXPECT_EQ(entry.heard, Heard(Veltrane::Event::KeyDown, Veltrane::Event::KeyUp, entry.key)) << what;
                }
                else if (entry.key != Key::Shift)
                {
                    EXPECT_EQ(entry.down, LastHeard(entry.key)) << what;
                }
            }
        }
    }

    // A button played through the steps, read at the end in window A or B: whether it is down
    // there and in no other window, how many hits the game read in either window, and the
    // events a script following the button heard.
    struct ButtonCase
    {
        const char* what;
        bool two;
        const char* steps;
        int button;
        char reader;
        bool down;
        int hits;
        const char* heard;
    };

    void PlayButtons(const std::vector<ButtonCase>& cases)
    {
        for (const int polls : Polls)
        {
            for (const ButtonCase& entry : cases)
            {
                Desktop desktop(entry.two, polls);
                desktop.Play(entry.steps, Key::W, entry.button);
                Veltrane::Window* const reader = entry.reader == 'A' ? desktop.a : desktop.b;
                Veltrane::Window* const other = entry.reader == 'A' ? desktop.b : desktop.a;
                const std::string what = std::string(entry.what) + ", " + std::to_string(polls) + " polls a frame";
                EXPECT_EQ(entry.down, reader->MouseDown(entry.button)) << what;
                EXPECT_FALSE(other && other->MouseDown(entry.button)) << what;
                EXPECT_EQ(entry.hits, desktop.clicks) << what;
                const std::string heard = Heard(Veltrane::Event::MouseDown, Veltrane::Event::MouseUp, entry.button);
                EXPECT_EQ(entry.heard, heard) << what;
            }
        }
    }
}

// Every physical press is one hit, whatever the focus did before it and however often the
// game polls; a key held on through a change of focus is no new press, and it is down from
// the moment the focus is back.
TEST(SDLWindowServerInput, EachPressIsOneHitWhateverTheFocusDid)
{
    PlayKeys({
        {"tap W in A, the focus to B and back, press W in A", true, "A +w -w,B,A +w", Key::W, 'A', true, 2},
        {"hold W in A, the focus to B, let go there, press W in B", true, "A +w B -w +w", Key::W, 'B', true, 2},
        {"the same, all between two polls", true, "A +w B,-w,+w", Key::W, 'B', true, 2},
        {"tap W, another program takes the focus and gives it back, press W", false, "A +w -w,O,A +w", Key::W, 'A',
         true, 2},
        {"hold W, another program takes the focus, let go there, back, press W", false, "A +w O -w A +w", Key::W,
         'A', true, 2},
        {"hold Shift, the focus away and let go there, back, tap Shift", false, "A +Shift_L O -Shift_L A +Shift_L",
         Key::Shift, 'A', true, 2},
        {"the same, Shift pressed before the game hears of the focus", false, "A +Shift_L O -Shift_L A,+Shift_L",
         Key::Shift, 'A', true, 2},
        {"tap Shift in A, the focus to B, press Shift there", true, "A +Shift_L -Shift_L,B +Shift_L", Key::Shift,
         'B', true, 2},
        // The server repeats only the key pressed last, and none with its repeat off: the
        // library sends a key held on through the change once it repeats, if ever.
        {"W held, Tab tapped in another program, back", false, "A +w O +Tab -Tab A", Key::W, 'A', true, 1},
        {"W held, another letter tapped in another program, back", false, "A +w O +e -e A", Key::W, 'A', true, 1},
        {"W held, another letter held there into the return", false, "A +w O +e A", Key::W, 'A', true, 1},
        {"W held, Shift tapped in another program, back", false, "A +w O +Shift_L -Shift_L A", Key::W, 'A', true, 1},
        {"W held, Ctrl held there into the return", false, "A +w O +Control_L A", Key::W, 'A', true, 1},
        {"W held through Alt+Tab away and Alt+Tab back", false,
         "A +w +Alt_L +Tab O -Tab -Alt_L +Alt_L +Tab A -Tab -Alt_L", Key::W, 'A', true, 1},
        {"W held, Tab tapped in B", true, "A +w B +Tab -Tab", Key::W, 'B', true, 1},
        {"W held, Tab tapped in B, back to A", true, "A +w B +Tab -Tab A", Key::W, 'A', true, 1},
        {"W held, Tab tapped away, back, away again and back", false, "A +w O +Tab -Tab A O A", Key::W, 'A', true,
         1},
        {"W held, Tab tapped away, back, then let go", false, "A +w O +Tab -Tab A -w", Key::W, 'A', false, 1},
        {"the same, pressed again", false, "A +w O +Tab -Tab A -w +w", Key::W, 'A', true, 2},
        {"the same, let go and pressed again between two polls", false, "A +w O +Tab -Tab A -w,+w", Key::W, 'A', true,
         2},
        {"the same, let go while away the second time", false, "A +w O +Tab -Tab A O -w A", Key::W, 'A', false, 1},
        {"the same, the focus to B and let go there", true, "A +w O +Tab -Tab A B -w", Key::W, 'B', false, 1},
        {"key repeat off, W held while another program takes the focus and gives it back", false,
         "norepeat A +w O A", Key::W, 'A', true, 1},
        {"key repeat off, the same, let go", false, "norepeat A +w O A -w", Key::W, 'A', false, 1},
        {"key repeat off, the same, let go and pressed again", false, "norepeat A +w O A -w +w", Key::W, 'A', true, 2},
        {"key repeat off, W held while the focus moves to B", true, "norepeat A +w B", Key::W, 'B', true, 1},
        {"key repeat off, W held, let go in another program", false, "norepeat A +w O -w A", Key::W, 'A', false, 1},
        {"key repeat off, W tapped twice", false, "norepeat A +w -w +w -w", Key::W, 'A', false, 2},
        // Neighbours that hold already.
        {"W held while the focus moves to B and it repeats there", true, "A +w B ~", Key::W, 'B', true, 1},
        {"W held while the focus goes to B and back", true, "A +w B ~ A ~", Key::W, 'A', true, 1},
        {"W held while another program takes the focus and gives it back", false, "A +w O A ~", Key::W, 'A', true,
         1},
        {"the same, let go once it repeats", false, "A +w O A ~ -w", Key::W, 'A', false, 1},
        {"Shift held while the focus moves to B", true, "A +Shift_L B", Key::Shift, 'B', true, 1},
        {"W pressed in B after the focus moved there", true, "A B +w", Key::W, 'B', true, 1},
        {"W held and repeating in A", false, "A +w ~ ~", Key::W, 'A', true, 1},
        {"W tapped twice", false, "A +w -w +w -w", Key::W, 'A', false, 2},
        {"W tapped twice within one frame", false, "A +w,-w,+w,-w", Key::W, 'A', false, 1},
        {"W held while the left button clicks", false, "A @a +w +1 -1", Key::W, 'A', true, 1},
    });
}

// A game closes its window and makes another, as it does to change its display mode, or
// closes the one of its two windows that has the focus. The keyboard outlasts its windows:
// a key held on reads down where the focus is next, with no second hit, and a key let go
// of meanwhile is pressed anew.
TEST(SDLWindowServerInput, KeysOutlastTheWindowThatHadTheFocus)
{
    PlayKeys({
        // A key held through a change of focus that the server's map brought back.
        {"W held, Tab tapped away, back, the window closed, W let go, a new window, W pressed", false,
         "A +w O +Tab -Tab A xA -w nA +w", Key::W, 'A', true, 2},
        {"the same, closed, let go and made anew between two polls", false, "A +w O +Tab -Tab A xA,-w,nA +w", Key::W,
         'A', true, 2},
        {"the same, W held on into the new window", false, "A +w O +Tab -Tab A nA ~", Key::W, 'A', true, 1},
        {"the same, then let go", false, "A +w O +Tab -Tab A nA -w", Key::W, 'A', false, 1},
        {"key repeat off, W held away and back, the window closed, W let go, a new window, W pressed", false,
         "norepeat A +w O A xA -w nA +w", Key::W, 'A', true, 2},
        {"W held, Tab tapped away, back, A of two closed, W let go, the focus to B, W pressed", true,
         "A +w O +Tab -Tab A xA -w B +w", Key::W, 'B', true, 2},
        // A key held while the window goes.
        {"W held while the window is made anew", false, "A +w nA", Key::W, 'A', true, 1},
        {"the same, W repeating", false, "A +w nA ~", Key::W, 'A', true, 1},
        {"the same, closed and made anew a frame later", false, "A +w xA nA ~", Key::W, 'A', true, 1},
        {"the same, let go and pressed again", false, "A +w nA ~ -w +w", Key::W, 'A', true, 2},
        {"the same, let go while no window is open", false, "A +w xA -w nA", Key::W, 'A', false, 1},
        {"key repeat off, W held while the window is made anew", false, "norepeat A +w nA", Key::W, 'A', true, 1},
        {"key repeat off, the same, let go and pressed again", false, "norepeat A +w nA -w +w", Key::W, 'A', true, 2},
        {"W held while the new window is made before the old one closes", false, "A +w nB,xA ~", Key::W, 'B', true,
         1},
        {"key repeat off, the same", false, "norepeat A +w nB,xA", Key::W, 'B', true, 1},
        {"W held while A of two closes, the focus to B", true, "A +w xA B ~", Key::W, 'B', true, 1},
        {"key repeat off, the same", true, "norepeat A +w xA B", Key::W, 'B', true, 1},
        {"Shift held while the window is made anew", false, "A +Shift_L nA", Key::Shift, 'A', true, 1},
        {"Shift held, the window closed, Shift let go, a new window, Shift pressed", false,
         "A +Shift_L xA -Shift_L nA +Shift_L", Key::Shift, 'A', true, 2},
        {"W and Shift held while the window is made anew", false, "A +w +Shift_L nA ~", Key::W, 'A', true, 1},
        // Presses the game had yet to hear of as it closed its window.
        {"W pressed as the window is made anew", false, "A +w,nA ~", Key::W, 'A', true, 1},
        {"key repeat off, the same", false, "norepeat A +w,nA", Key::W, 'A', true, 1},
        {"W tapped as the window is made anew", false, "A +w,-w,nA", Key::W, 'A', false, 1},
        {"W tapped as the new window is made before the old one closes", false, "A +w,-w,nB,xA", Key::W, 'B', false,
         1},
        {"W pressed as the window is made anew, heard but not read", false, "A +w,p,nA ~", Key::W, 'A', true, 1},
        {"key repeat off, the same", false, "norepeat A +w,p,nA", Key::W, 'A', true, 1},
        {"W tapped as the window is made anew, heard but not read", false, "A +w,-w,p,nA", Key::W, 'A', false, 1},
        {"the same, the new window made before the old one closes", false, "A +w,-w,p,nB,xA", Key::W, 'B', false, 1},
        // Neighbours.
        {"W tapped, the window made anew, W tapped", false, "A +w -w nA +w -w", Key::W, 'A', false, 2},
        {"W held while B, not focused, closes", true, "A +w xB ~", Key::W, 'A', true, 1},
        {"W tapped in A, whose keys the game never reads, A closed, the focus to B", true, "rB A +w -w xA B", Key::W,
         'B', false, 0},
        {"W held while another program has the focus, the window made anew", false, "A +w O nA", Key::W, 'A', true,
         1},
        {"W tapped while no window is open", false, "A xA +w -w nA", Key::W, 'A', false, 0},
    });
}

// A key pressed while the game has no window with the focus: after it closed the window that
// had it, as it makes its window anew or closes the focused of two, before the next has the
// focus. The server tells of it in one of two ways: as a press in the window the library has
// just forgotten, or in its map of the keys held once the next window has the focus. Either
// way it is a press there: one hit, and down while it is held. A key held as the window goes
// is no new press, and a script hears it go down once and up once.
TEST(SDLWindowServerInput, KeysPressedWhileNoWindowHasTheFocus)
{
    PlayKeys({
        // The server's map shows it held as the new window takes the focus.
        {"Space pressed once the window is closed, held into the new one", false, "A xA,+space,nA", Key::Space, 'A',
         true, 1, "D"},
        {"key repeat off, the same", false, "norepeat A xA,+space,nA", Key::Space, 'A', true, 1, "D"},
        {"the same, let go in the new window", false, "A xA,+space,nA -space", Key::Space, 'A', false, 1, "DU"},
        {"key repeat off, the same", false, "norepeat A xA,+space,nA -space", Key::Space, 'A', false, 1, "DU"},
        {"the same, let go once it repeats", false, "A xA,+space,nA ~ -space", Key::Space, 'A', false, 1, "DU"},
        {"the same, let go and pressed again", false, "A xA,+space,nA -space +space", Key::Space, 'A', true, 2,
         "DUD"},
        {"the same, held while the window is made anew again", false, "A xA,+space,nA nA ~", Key::Space, 'A', true, 1,
         "D"},
        {"pressed while no window is open, the new window a frame later", false, "A xA +space nA ~", Key::Space, 'A',
         true, 1, "D"},
        {"F5 tapped, the window made anew as Space is pressed", false, "A +F5 -F5 xA,+space,nA", Key::Space, 'A',
         true, 1, "D"},
        {"Space pressed so while W is held", false, "A +w xA,+space,nA", Key::Space, 'A', true, 1, "D"},
        {"W held while Space is pressed so", false, "A +w xA,+space,nA ~", Key::W, 'A', true, 1, "D"},
        {"Space pressed so after W was held through a change of focus", false, "A +w O +Tab -Tab A xA,+space,nA",
         Key::Space, 'A', true, 1, "D"},
        {"W held through the change of focus and the new window", false, "A +w O +Tab -Tab A xA,+space,nA", Key::W,
         'A', true, 1, "DUD"},
        {"Shift pressed once the window is closed, held into the new one", false, "A xA,+Shift_L,nA", Key::Shift, 'A',
         true, 1},
        // The server sends the press to the window the library is forgetting.
        {"Space pressed as the library forgets the window, held into the new one", false, "A ^+space,xA nA",
         Key::Space, 'A', true, 1, "D"},
        {"Space tapped so", false, "A ^+space,^-space,xA nA", Key::Space, 'A', false, 1, "DU"},
        {"Space tapped so as the window is made anew", false, "A ^+space,^-space,nA", Key::Space, 'A', false, 1,
         "DU"},
        {"key repeat off, the same", false, "norepeat A ^+space,^-space,nA", Key::Space, 'A', false, 1, "DU"},
        {"Space pressed so, let go while no window is open", false, "A ^+space,xA -space nA", Key::Space, 'A', false,
         1, "DU"},
        // Two windows: the game closes B, which has the focus, and the focus goes to A.
        {"W tapped in B as the game closes it", true, "B +w,-w,xB A", Key::W, 'A', false, 1, "DU"},
        {"W pressed in B as the game closes it, held", true, "B +w,xB A", Key::W, 'A', true, 1, "D"},
        {"the same, let go", true, "B +w,xB A -w", Key::W, 'A', false, 1, "DU"},
        {"W tapped as the library forgets B", true, "B ^+w,^-w,xB A", Key::W, 'A', false, 1, "DU"},
        {"W pressed once B is closed, held into A", true, "B xB,+w A", Key::W, 'A', true, 1, "D"},
        {"W held in B made over A, B closed, W let go", false, "A nB@A @a +w xB A -w", Key::W, 'A', false, 1, "DU"},
        {"the same, W repeating before A has the focus and after", false, "A nB@A @a +w xB ~ A ~ -w", Key::W, 'A',
         false, 1, "DU"},
        {"the same, let go before A has the focus", false, "A nB@A @a +w xB ~ -w A", Key::W, 'A', false, 1, "DU"},
        {"the same, A never having it", false, "A nB@A @a +w xB ~ -w", Key::W, 'A', false, 1, "DU"},
        {"W held in B beside A, B closed, W let go", true, "B @b +w xB ~ A -w", Key::W, 'A', false, 1, "DU"},
        {"the same, A never having the focus", true, "B @b +w xB ~ -w", Key::W, 'A', false, 1, "DU"},
        {"W tapped in A, whose keys the game never reads, as the game closes it", true, "rB A +w,-w,xA B", Key::W,
         'B', false, 0, "DU"},
        // Neighbours.
        {"Space held in another program as the window is made anew", false, "A O +space nA ~", Key::Space, 'A', true,
         1, "D"},
    });
}

// The library tells of a button let go outside every window to none of them, and not at
// all once the focus moved while the button was held (it then lets go of the pointer);
// a button held on while the pointer or the focus is away stays down. A script hears the
// release either way.
TEST(SDLWindowServerInput, ButtonLetGoAnywhereIsUp)
{
    PlayButtons({
        {"pressed in A, the pointer off both in one jump, let go there, back into A", true, "@a +1 @off -1 @a", 1, 'A',
         false, 1, "DU"},
        {"the same without coming back", true, "@a +1 @off -1", 1, 'A', false, 1, "DU"},
        {"the same, all between two polls", true, "@a,+1,@off,-1,@a", 1, 'A', false, 1, "DU"},
        {"pressed in A, let go over B", true, "@a +1 @b -1", 1, 'A', false, 1, "DU"},
        {"pressed in A, another program takes the focus, off both, let go", true, "@a +1 O @off -1 @a", 1, 'A', false,
         1, "DU"},
        {"pressed in A, off both, another program takes the focus, let go", true, "@a +1 @off O -1 @a", 1, 'A', false,
         1, "DU"},
        {"the same, the game polling while the pointer is still away", true, "@a +1 @off O -1", 1, 'A', false, 1,
         "DU"},
        {"pressed in A, off both, the focus to A, let go", true, "@a +1 @off A -1 @a", 1, 'A', false, 1, "DU"},
        {"pressed in the one window, off it, another program takes the focus, let go", false, "@a +1 @off O -1 @a", 1,
         'A', false, 1, "DU"},
        {"pressed in A, the focus to B over B, let go there", true, "@a +1 @b B -1 @a", 1, 'A', false, 1, "DU"},
        {"held in A during a drag", true, "@a +1 @a2 @a", 1, 'A', true, 1, "D"},
        {"held in A while the pointer passes over B and comes back", true, "@a +1 @b @a", 1, 'A', true, 1, "D"},
        {"held in A while another program takes the focus", true, "@a +1 O @a2", 1, 'A', true, 1, "D"},
        {"held while the pointer leaves the one window and comes back", false, "@a +1 @off @a", 1, 'A', true, 1, "D"},
        {"held while the pointer is away from the one window", false, "@a +1 @off", 1, 'A', true, 1, "D"},
        // The library's own state kept a release it missed down: it takes the next press for
        // no change and drops it, and sends only its release.
        {"pressed again after a release the library missed", true, "@a +1 @off O -1 @a +1", 1, 'A', true, 2, "DUD"},
        {"clicked again, between two polls", true, "@a +1 @off O -1 @a +1,-1", 1, 'A', false, 2, "DUDU"},
        {"clicked twice again", true, "@a +1 @off O -1 @a +1 -1 +1", 1, 'A', true, 3, "DUDUD"},
    });
}

// While a button is held the server is asked for it at each poll, and may already have it
// up when the library has not yet sent its release: the press ends once, whichever comes
// first, and a click is one hit however often the game polls.
TEST(SDLWindowServerInput, EachClickIsOneHitHoweverOftenTheGamePolls)
{
    PlayButtons({
        {"let go as the game asks", false, "@a +1 @a2,!-1", 1, 'A', false, 1, "DU"},
        {"let go as the game asks, then pressed again", false, "@a +1 @a2,!-1 +1", 1, 'A', true, 2, "DUD"},
        {"let go as the game asks, then clicked within a frame", false, "@a +1 @a2,!-1 +1,-1", 1, 'A', false, 2,
         "DUDU"},
        {"let go and pressed again as the game asks", false, "@a +1 @a2,!-1,!+1", 1, 'A', true, 2, "DUD"},
        {"let go as the game asks, away from the window", false, "@a +1 @off,!-1", 1, 'A', false, 1, "DU"},
        {"the right button let go as the game asks", false, "@a +2 @a2,!-2", 2, 'A', false, 1, "DU"},
        {"the left let go as the game asks while the right is held", false, "@a +2 +1 @a2,!-1", 1, 'A', false, 1,
         "DU"},
        {"the right held on while the left is let go as the game asks", false, "@a +2 +1 @a2,!-1", 2, 'A', true, 1,
         "D"},
        {"let go as the game asks while W is held", false, "A @a +w +1 @a2,!-1", 1, 'A', false, 1, "DU"},
        // Neighbours that hold already.
        {"a click", false, "@a +1 -1", 1, 'A', false, 1, "DU"},
        {"a click within one frame", false, "@a +1,-1", 1, 'A', false, 1, "DU"},
        {"a double click", false, "@a +1 -1 +1 -1", 1, 'A', false, 2, "DUDU"},
        {"a double click within one frame", false, "@a +1,-1,+1,-1", 1, 'A', false, 1, "DUDU"},
        {"a right click", false, "@a +2 -2", 2, 'A', false, 1, "DU"},
        {"both buttons clicked together", false, "@a +1,+2 -1,-2", 2, 'A', false, 1, "DU"},
        {"a click while W is held", false, "A @a +w +1 -1 -w", 1, 'A', false, 1, "DU"},
    });
}

// The mouse outlasts the game's windows as the keyboard does: a button held while the game
// closes its window and makes another, or while the focused of two windows closes, reads down
// in the window the focus comes to next with no second hit, and up once let go anywhere,
// while no window is open too; a click the game had yet to read as it closed its window
// counts once in the new one.
TEST(SDLWindowServerInput, ButtonsOutlastTheWindowThatHadTheFocus)
{
    PlayButtons({
        // A button held while the window goes.
        {"held while the window is made anew", false, "@a +1 nA", 1, 'A', true, 1, "D"},
        {"the same, let go", false, "@a +1 nA -1", 1, 'A', false, 1, "DU"},
        {"the same, let go off the window", false, "@a +1 nA @off -1", 1, 'A', false, 1, "DU"},
        {"the same, let go and pressed again", false, "@a +1 nA -1 +1", 1, 'A', true, 2, "DUD"},
        {"the right button held while the window is made anew", false, "@a +2 nA", 2, 'A', true, 1, "D"},
        {"both held while the window is made anew, the right let go", false, "@a +1 +2 nA -2", 1, 'A', true, 1, "D"},
        {"held while the window is made anew twice", false, "@a +1 nA nA", 1, 'A', true, 1, "D"},
        {"held while the window is closed and made anew a frame later", false, "@a +1 xA nA", 1, 'A', true, 1, "D"},
        {"let go while no window is open", false, "@a +1 xA -1 nA", 1, 'A', false, 1, "DU"},
        {"the same, pressed again in the new window", false, "@a +1 xA -1 nA +1", 1, 'A', true, 2, "DUD"},
        {"the same, clicked again between two polls", false, "@a +1 xA -1 nA +1,-1", 1, 'A', false, 2, "DUDU"},
        {"held while the new window is made before the old one closes", false, "@a +1 nB,xA", 1, 'B', true, 1, "D"},
        {"the same, let go", false, "@a +1 nB,xA -1", 1, 'B', false, 1, "DU"},
        {"held while A of two, focused, closes, the focus to B", true, "A @a +1 xA B", 1, 'B', true, 1, "D"},
        {"the same, let go", true, "A @a +1 xA B -1", 1, 'B', false, 1, "DU"},
        {"held in B while A has the focus, B closes", true, "A @b +1 xB", 1, 'A', true, 1, "D"},
        {"held while another program has the focus, the window made anew", false, "@a +1 O nA", 1, 'A', true, 1,
         "D"},
        // Clicks the game had yet to hear of as it closed its window.
        {"clicked as the window is made anew", false, "@a +1,-1,nA", 1, 'A', false, 1, "DU"},
        {"pressed as the window is made anew", false, "@a +1,nA", 1, 'A', true, 1, "D"},
        {"the same, let go", false, "@a +1,nA -1", 1, 'A', false, 1, "DU"},
        {"let go as the window is made anew", false, "@a +1 -1,nA", 1, 'A', false, 1, "DU"},
        {"clicked as the window is made anew, heard but not read", false, "@a +1,-1,p,nA", 1, 'A', false, 1, "DU"},
        {"pressed as the window is made anew, heard but not read", false, "@a +1,p,nA", 1, 'A', true, 1, "D"},
        {"the same, let go", false, "@a +1,p,nA -1", 1, 'A', false, 1, "DU"},
        {"clicked as the window is closed, heard but not read, made anew a frame later", false, "@a +1,-1,p,xA nA",
         1, 'A', false, 1, "DU"},
        {"clicked as the new window is made before the old one closes", false, "@a +1,-1,nB,xA", 1, 'B', false, 1,
         "DU"},
        {"the same, heard but not read", false, "@a +1,-1,p,nB,xA", 1, 'B', false, 1, "DU"},
        // Neighbours.
        {"clicked, the window made anew, clicked", false, "@a +1 -1 nA +1 -1", 1, 'A', false, 2, "DUDU"},
        {"held in A while B, not focused, closes", true, "A @a +1 xB", 1, 'A', true, 1, "D"},
        {"clicked in A, whose clicks the game never reads, as A closes, B having the focus", true, "rB @a +1 -1 xA",
         1, 'B', false, 0, "DU"},
        {"clicked while no window is open", false, "xA @a +1 -1 nA", 1, 'A', false, 0, ""},
        // Two windows: the game closes B, which has the focus, as a click made there is on its
        // way, and the focus goes to A.
        {"clicked in B as the game closes it", true, "B @b +1,-1,xB A", 1, 'A', false, 1, "DU"},
        {"pressed in B as the game closes it", true, "B @b +1,xB A", 1, 'A', true, 1, "D"},
        {"the same, let go", true, "B @b +1,xB A -1", 1, 'A', false, 1, "DU"},
        {"clicked in A, whose clicks the game never reads, as the game closes it", true, "rB A @a +1,-1,xA B", 1,
         'B', false, 0, "DU"},
    });
}

namespace
{
    // The game's window, released by the game as it hears the key it waits for.
    Veltrane::Window* releasing = nullptr;
    int awaited = 0;

    void ReleaseOnHearing(Veltrane::Event* event)
    {
        if (!releasing || event->id != awaited || event->data != Key::W) return;
        Veltrane::Window* const window = releasing;
        releasing = nullptr;
        window->Release();
    }
}

// A game may release its window as it hears that a key held on through a change of focus is
// down again, or up as the focus leaves once more; the pump goes on without it.
TEST(SDLWindowServerInput, WindowReleasedAsItHearsAKeyHeldOver)
{
    for (const int heard : {Veltrane::Event::KeyDown, Veltrane::Event::KeyUp})
    {
        Veltrane::Window* const window = Veltrane::Window::Create("A", 10, 20, 320, 240, Veltrane::Window::Titlebar);
        Display* const library = ServerInput::LibraryDisplay(window);
        const ::Window native = ServerInput::NativeOf(window);
        const ::Window other = Server().MakeOtherProgramWindow();
        const auto pump = [library] {
            XSync(library, False);
            Veltrane::SDLWindow::PumpEvents();
        };
        Server().Focus(native);
        Server().Key("w", true);
        pump();
        Server().Focus(other);
        Server().Key("Tab", true);
        Server().Key("Tab", false);
        pump();
        Veltrane::System::callback_emitevent = ReleaseOnHearing;
        awaited = heard;
        if (heard == Veltrane::Event::KeyDown) releasing = window;
        Server().Focus(native);
        pump();
        if (heard == Veltrane::Event::KeyUp)
        {
            EXPECT_TRUE(window->KeyDown(Key::W));
            releasing = window;
            Server().Focus(other);
            pump();
        }
        EXPECT_EQ(nullptr, releasing) << "the game did not hear the key";
        Veltrane::System::callback_emitevent = nullptr;
        Server().Key("w", false);
        pump();
        if (releasing) releasing->Release();
        releasing = nullptr;
        Server().DestroyOtherProgramWindow(other);
        Veltrane::FlushEvents();
    }
}
