#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Debug.h"
#include "Foundation/String.h"
#include "Foundation/Time.h"
#include "Network/Address.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/ScriptFolder.h"
#include "Script/TestDebugger.h"
#include "Support/Await.h"
#include "Support/Fatal.h"
#include "Support/SilentPort.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    const int ContinueMessage = -104;
    const int StepLineMessage = -105;
    const int StepInMessage = -106;
    const int StepOutMessage = -107;
    const int BreakpointsMessage = -111;
    const int BreakMessage = -112;

    int Fail(lua_State*) { Debug::Error("boom"); }

    int activations = 0;
    void CountActivation() { ++activations; }

    // Set by a debugger's session once it is done with the spinning script below, and
    // read by that script on every turn of its loop. Turns are counted, so that the
    // session can see the script stand still while it is stopped.
    std::atomic<bool> letgo(false);
    std::atomic<int> turns(0);

    int LetGo(lua_State* L)
    {
        ++turns;
        lua_pushboolean(L, letgo.load());
        return 1;
    }

    // Spins until the session lets it go: only the session knows when its stops are
    // over. The engine's clock cannot tell, since every poll of the link pauses it too and
    // on a busy machine polls that find nothing can add up to any amount; the wall clock
    // bounds the spin as every wait for the session is bounded.
    const std::string SpinUntilLetGo =
        "local deadline = os.time() + " + std::to_string(Patience / 1000) + "\n"
        "while not LetGo() and os.time() < deadline do end\n"
        "wentfree = LetGo() and 1 or 0\n";

    bool PollUntil(const std::function<bool()>& done)
    {
        return Await([&] {
            if (done()) return true;
            Interpreter::DebugUpdate("", false);
            return false;
        });
    }

    class Debugger : public ScriptFolder
    {
    protected:
        void ExpectCleanSession(const TestDebugger& debugger)
        {
            for (const std::string& failure : debugger.failures) ADD_FAILURE() << "debugger: " << failure;
        }

        static std::string Contains(const std::string& text, const std::string& part)
        {
            return text.find(part) == std::string::npos ? "missing [" + part + "] in:\n" + text : "";
        }
    };

    TEST_F(Debugger, StopsAtABreakpointThenStepsAndContinues)
    {
        Write("Scripts/Debugged.lua",
            "local function add(a, b)\n"
            "    local sum = a + b\n"
            "    return sum\n"
            "end\n"
            "local first = 1\n"
            "local total = add(first, 2)\n"
            "result = total\n");
        const std::string real = folder + "/Scripts/Debugged.lua";
        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        debugger.Start([&](TestDebugger& d) {
            if (!d.AwaitConnection()) return;
            // Batches that claim more than they carry change nothing.
            d.Send(BreakpointsMessage);
            d.Send(BreakpointsMessage, TestDebugger::Int(1000) + TestDebugger::Int(1) + "\\game\\cut.lua");
            // Line 4 counted from 0 is the fifth line of the script.
            d.Send(BreakpointsMessage, TestDebugger::Int(1) + TestDebugger::Int(1) +
                TestDebugger::Text(BreakpointName("Scripts/Debugged.lua")) + TestDebugger::Int(4));
            for (const int command : {StepLineMessage, StepInMessage, StepLineMessage, StepOutMessage, ContinueMessage})
            {
                if (!d.AwaitStack()) return;
                d.Send(command);
            }
            d.AwaitDisconnection();
        });

        activations = 0;
        Interpreter::ActivateWindow = CountActivation;
        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
        EXPECT_TRUE(Interpreter::IsConnected());
        // Outside scripts nothing polls the link, so the test takes the batch in itself.
        ASSERT_TRUE(PollUntil([] { return !Interpreter::breakpoints.empty(); }));
        const std::map<int, std::map<std::string, int>> entered = {{4, {{BreakpointName("Scripts/Debugged.lua"), 0}}}};
        EXPECT_EQ(Interpreter::breakpoints, entered);
        Time::Pause();
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Debugged.lua"));
        // A game paused before the stops stays paused after them.
        EXPECT_TRUE(timepausestate);
        Time::Resume();
        EXPECT_EQ(GlobalNumber("result"), 3);
        EXPECT_EQ(Interpreter::steppingmode, 0);
        // Only the continue brings the window to the front, not the steps.
        EXPECT_EQ(activations, 1);
        Interpreter::ActivateWindow = nullptr;
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        EXPECT_FALSE(Interpreter::IsConnected());
        debugger.Join();
        ExpectCleanSession(debugger);

        ASSERT_EQ(debugger.stacks.size(), 5u);
        EXPECT_EQ(debugger.stacks[0],
            "Level0 {\n"
            "\tsource: " + real + "\n"
            "\tshort_src: [string \"" + real + "\"]\n"
            "\tlinedefined: 0\n"
            "\tlastlinedefined: 0\n"
            "\twhat: main\n"
            "\tcurrentline: 5\n"
            "\tnamewhat: \n"
            "\tnups: 0\n"
            "\tlocals {\n"
            "\t\tadd=[Function]\n"
            "\t}\n"
            "\n"
            "\tGlobals {\n"
            "\t}\n"
            "}");
        // Step to the next line, into add, to its first line, and out of it again.
        const std::vector<std::vector<std::string>> stops = {
            {"Level0 {\n", "\tcurrentline: 6\n", "\t\tfirst=1\n"},
            // At its call event a function stands at its first line already.
            {"Level1 {\n", "\tLevel0 {\n", "\t\tname: add\n\t\tnamewhat: local\n", "\t\tcurrentline: 2\n"},
            {"\t\tcurrentline: 2\n", "\t\t\ta=1\n\t\t\tb=2\n", "\t}\n\n\tGlobals {\n"},
            {"\t\tcurrentline: 3\n", "\t\t\tsum=3\n"},
        };
        for (size_t i = 0; i < stops.size(); ++i)
        {
            for (const std::string& part : stops[i]) EXPECT_EQ(Contains(debugger.stacks[i + 1], part), "") << "stop " << i + 1;
        }
    }

    // A stop whose text would outgrow one message still reaches the debugger: values are
    // cut to a bound, levels beyond the innermost and lists beyond a budget left out, each
    // with a mark. Strings arrive with nothing that would end or bend the text early.
    TEST_F(Debugger, EveryStopDeliversItsCallStackWholeAndCutToFit)
    {
        const struct
        {
            const char* what;
            // Made before the link is up, so that no hook slows the making.
            const char* setup;
            const char* script;
            // Counted from 0.
            int breakpoint;
            std::vector<std::string> parts;
            bool cut;
        } cases[] = {
            {"a 33 MiB string", "local s = 'x' for i = 1, 25 do s = s .. s end big = s .. s:sub(1, 1024 * 1024)",
                "local n = 1\nstop = n\n", 1,
                {"\tbig=\"" + std::string(1000, 'x'), "x[cut]\n"}, true},
            {"a 1448-square height table",
                // One row in every place: the text writes it out as often as distinct rows.
                "local row = {}\n"
                "for z = 1, 1448 do row[z] = -0.001 * math.sin(z) end\n"
                "heights = {}\n"
                "for x = 1, 1448 do heights[x] = row end\n",
                "local n = 1\nstop = n\n", 1, {"\theights={1={1=-0.000841471,2=-0.000909297,", "[cut]\n"}, true},
            {"recursion 2500 deep", "",
                "local function dive(n)\n"
                "    if n > 0 then return dive(n - 1) + 1 end\n"
                "    stop = n\n"
                "    return 0\n"
                "end\n"
                "dive(2500)\n",
                2, {"[cut] 2402 outer levels\nLevel99 {\n", "\t\tn=98\n", "\tLevel0 {\n", "\t\tn=0\n"}, true},
            {"many large globals", "for i = 1, 100 do _G['g' .. i] = string.rep('y', 20000) end", "local n = 1\nstop = n\n", 1,
                {"y[cut]\n", "\t[cut]\n\t}\n}"}, true},
            {"a NUL and a CR in a string", "text = 'a\\0b\\rc\\nd'", "local n = 'e\\0'\nstop = n\n", 1,
                {"\t\tn=\"e\\0\"\n", "\ttext=\"a\\0b\\rc d\"\n"}, false},
            // Names are written on one line as values are, whatever bytes they hold.
            {"line breaks, tabs, control bytes, quotes and backslashes in names",
                "_G['Greeting\\nglobal'] = 1\n"
                "prompts = {['Press any key\\nto go on'] = true}\n"
                "_G['carriage\\rreturn'] = 2\n"
                "_G['tab\\tbed'] = 3\n"
                "_G['bell\\7escape\\27'] = 4\n"
                "_G['quote\"back\\\\slash'] = 5\n"
                "_G['\\n'] = 6\n",
                "local n = 1\nstop = n\n", 1,
                {"\tGreeting global=1\n", "\tprompts={Press any key to go on=true}\n", "\tcarriage\\rreturn=2\n",
                    "\ttab\tbed=3\n", "\tbell\7escape\33=4\n", "\tquote\"back\\slash=5\n", "\t =6\n"},
                false},
            // A chunk loaded from text with no name has the text itself for its source.
            {"code loaded from text", "",
                "function inner()\n"
                "    local n = 1\n"
                "    return n\n"
                "end\n"
                "loadstring('local a = 1\\r\\nreturn inner() + a\\n')()\n",
                2, {"\tsource: local a = 1\\r return inner() + a \n", "\tshort_src: [string \"local a = 1...\"]\n"}, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.what);
            Interpreter::Reset();
            std::string setup = c.setup;
            ASSERT_TRUE(Interpreter::ExecuteString(setup));
            Write("Scripts/Large.lua", c.script);
            Interpreter::breakpoints.clear();
            Interpreter::SetBreakpoint(BreakpointName("Scripts/Large.lua"), c.breakpoint);
            TestDebugger debugger;
            ASSERT_TRUE(debugger.Listening());
            debugger.Start([](TestDebugger& d) {
                if (!d.AwaitConnection() || !d.AwaitStack()) return;
                d.Send(ContinueMessage);
                d.AwaitDisconnection();
            });
            ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
            EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Large.lua"));
            EXPECT_TRUE(Interpreter::Disconnect(Patience));
            debugger.Join();
            ExpectCleanSession(debugger);
            EXPECT_EQ(debugger.stacks.size(), 1u);
            if (debugger.stacks.empty()) continue;
            const std::string& stack = debugger.stacks[0];
            EXPECT_EQ(stack.find('\0'), std::string::npos);
            EXPECT_EQ(stack.find('\r'), std::string::npos);
            ASSERT_GE(stack.size(), 4u);
            EXPECT_EQ(stack.substr(stack.size() - 4), "\t}\n}");
            EXPECT_EQ(stack.find("[cut]") != std::string::npos, c.cut);
            // One line for each global.
            const size_t globals = stack.find("\n\tGlobals {\n");
            ASSERT_NE(globals, std::string::npos);
            for (const std::string& line : String::Split(stack.substr(globals + 12, stack.size() - globals - 14), "\n"))
            {
                EXPECT_EQ(line.compare(0, 1, "\t"), 0) << "[" << line << "]";
            }
            for (const std::string& part : c.parts) EXPECT_NE(stack.find(part), std::string::npos) << part;
        }
    }

    int midrunport = 0;

    int ConnectDebugger(lua_State* L)
    {
        lua_pushboolean(L, Interpreter::Connect("127.0.0.1", midrunport, Patience));
        return 1;
    }

    // The hook comes and goes with the link. Breakpoints set while the link is down stop
    // nothing; once a running script brings the link up they stop it, in its own chunk
    // and in a coroutine that was made before the link existed, and steps work.
    TEST_F(Debugger, ALinkConnectedMidRunStopsAtBreakpointsAndSteps)
    {
        Write("Scripts/MidRun.lua",
            "local worker = coroutine.create(function()\n"
            "    local inner = 1\n"
            "    coroutine.yield()\n"
            "    inner = inner + 1\n"
            "    return inner\n"
            "end)\n"
            "coroutine.resume(worker)\n"
            "linked = ConnectDebugger()\n"
            "local after = 1\n"
            "local _, value = coroutine.resume(worker)\n"
            "result = after + value\n");
        const std::string name = BreakpointName("Scripts/MidRun.lua");
        for (const int line : {1, 6, 8, 3}) Interpreter::SetBreakpoint(name, line);
        EXPECT_EQ(lua_gethook(Interpreter::L), nullptr);

        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        debugger.Start([&](TestDebugger& d) {
            if (!d.AwaitConnection()) return;
            for (const int command : {StepLineMessage, ContinueMessage, ContinueMessage})
            {
                if (!d.AwaitStack()) return;
                d.Send(command);
            }
            d.AwaitDisconnection();
        });
        midrunport = debugger.Port();
        Register("ConnectDebugger", ConnectDebugger);
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/MidRun.lua"));
        EXPECT_EQ(GlobalNumber("result"), 3);
        EXPECT_NE(lua_gethook(Interpreter::L), nullptr);
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        EXPECT_EQ(lua_gethook(Interpreter::L), nullptr);
        debugger.Join();
        ExpectCleanSession(debugger);

        ASSERT_EQ(debugger.stacks.size(), 3u);
        EXPECT_EQ(Contains(debugger.stacks[0], "\tcurrentline: 9\n"), "");
        EXPECT_EQ(Contains(debugger.stacks[1], "\tcurrentline: 10\n"), "");
        EXPECT_EQ(Contains(debugger.stacks[1], "\t\tafter=1\n"), "");
        // The stack sent is the one that runs: the coroutine's, not the chunk that waits in
        // its resume.
        EXPECT_EQ(Contains(debugger.stacks[2], "\tcurrentline: 4\n"), "");
        EXPECT_EQ(Contains(debugger.stacks[2], "\t\tinner=1\n"), "");
        EXPECT_EQ(debugger.stacks[2].find("after="), std::string::npos);
    }

    // A step still pending when the link drops ends at its event, as with the hook always
    // installed, and takes the hook with it.
    TEST_F(Debugger, AStepPendingWhenTheLinkDropsEndsAtItsEvent)
    {
        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        debugger.Start([](TestDebugger& d) {
            if (!d.AwaitConnection()) return;
            d.Send(StepLineMessage);
            d.AwaitDisconnection();
        });
        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
        ASSERT_TRUE(PollUntil([] { return Interpreter::steppingmode != 0; }));
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        debugger.Join();
        ExpectCleanSession(debugger);
        const int stepline = Interpreter::STEP_LINE;
        EXPECT_EQ(Interpreter::steppingmode, stepline);
        EXPECT_NE(lua_gethook(Interpreter::L), nullptr);

        std::string script = "reached = 1\n";
        EXPECT_TRUE(Interpreter::ExecuteString(script));
        EXPECT_EQ(GlobalNumber("reached"), 1);
        EXPECT_EQ(Interpreter::steppingmode, 0);
        EXPECT_EQ(lua_gethook(Interpreter::L), nullptr);
    }

    // Waits until the spinning script is in its loop. A poll can come at any event once
    // the link is up, the chunk's first line included when connecting took long: a break
    // sent only now can land nowhere but in the loop.
    bool AwaitSpinning(TestDebugger& d)
    {
        if (Await([] { return turns > 0; })) return true;
        d.failures.push_back("the script never spun");
        return false;
    }

    // A session that breaks into the spinning script and, once stopped, breaks again.
    bool BreakTwice(TestDebugger& d)
    {
        if (!d.AwaitConnection() || !AwaitSpinning(d)) return false;
        for (int i = 0; i < 2; ++i)
        {
            d.Send(BreakMessage);
            if (!d.AwaitStack()) return false;
        }
        return true;
    }

    // Runs a script that spins under the debugger's session until the session lets it
    // go, which a session that ends does in any case; true when it was let go rather
    // than given up.
    bool SpinUnderDebugger(TestDebugger& debugger, const std::function<void(TestDebugger&)>& session)
    {
        lua_register(Interpreter::L, "LetGo", LetGo);
        letgo = false;
        turns = 0;
        if (!debugger.Listening()) return false;
        debugger.Start([session](TestDebugger& d) {
            session(d);
            letgo = true;
        });
        if (!Interpreter::Connect("127.0.0.1", debugger.Port(), Patience)) return false;
        std::string script = SpinUntilLetGo;
        if (!Interpreter::ExecuteString(script)) return false;
        lua_getglobal(Interpreter::L, "wentfree");
        const bool wentfree = lua_tonumber(Interpreter::L, -1) == 1;
        lua_pop(Interpreter::L, 1);
        return wentfree;
    }

    TEST_F(Debugger, BreakWhileRunningStopsAndABreakWhileStoppedNeedsItsOwnResume)
    {
        TestDebugger debugger;
        int stoppedat = -1;
        int afterfirstresume = -1;
        const int pausedbefore = timeoffset__;
        EXPECT_TRUE(SpinUnderDebugger(debugger, [&](TestDebugger& d) {
            if (!BreakTwice(d)) return;
            stoppedat = turns;
            d.Send(ContinueMessage);
            // Time for a script wrongly let go by the first resume to show it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            afterfirstresume = turns;
            letgo = true;
            d.Send(ContinueMessage);
            d.AwaitDisconnection();
        }));
        EXPECT_FALSE(timepausestate);
        // The clock stood still for the whole stop, the wait between the resumes included.
        EXPECT_GE(timeoffset__ - pausedbefore, 300);
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        debugger.Join();
        ExpectCleanSession(debugger);

        ASSERT_EQ(debugger.stacks.size(), 2u);
        EXPECT_EQ(Contains(debugger.stacks[0], "\tcurrentline: 2\n"), "");
        EXPECT_EQ(debugger.stacks[1], debugger.stacks[0]);
        EXPECT_EQ(afterfirstresume, stoppedat) << "the first resume let the script go on";
    }

    // The poll that took the break waits for its resume and then polls on as before,
    // so a command queued behind the resume is not left for the next poll.
    TEST_F(Debugger, APollThatTakesABreakTakesWhatFollowsItsResume)
    {
        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        std::atomic<bool> stopped(false);
        debugger.Start([&](TestDebugger& d) {
            if (!d.AwaitConnection()) return;
            d.Send(BreakMessage);
            if (!d.AwaitStack()) return;
            stopped = true;
            d.Send(ContinueMessage, "", false);
            d.Send(StepLineMessage);
            d.AwaitDisconnection();
        });
        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
        ASSERT_TRUE(PollUntil([&] { return stopped.load(); }));
        const int stepline = Interpreter::STEP_LINE;
        EXPECT_EQ(Interpreter::steppingmode, stepline);
        EXPECT_FALSE(timepausestate);
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        debugger.Join();
        ExpectCleanSession(debugger);
        EXPECT_EQ(debugger.stacks.size(), 1u);
    }

    TEST_F(Debugger, HangingUpWhileStoppedReleasesEveryWait)
    {
        TestDebugger debugger;
        EXPECT_TRUE(SpinUnderDebugger(debugger, [](TestDebugger& d) {
            if (!BreakTwice(d)) return;
            letgo = true;
            d.Hangup();
        }));
        EXPECT_FALSE(Interpreter::IsConnected());
        EXPECT_FALSE(timepausestate);
        debugger.Join();
        ExpectCleanSession(debugger);
        EXPECT_EQ(debugger.stacks.size(), 2u);
    }

    // A game's own hooks wait while a link is up and are back as they were once it goes:
    // the main chunk's count hook and a coroutine's line hook, with their masks and counts.
    TEST_F(Debugger, AGamesOwnHooksAreBackOnceTheLinkGoes)
    {
        std::string setup =
            "counted, lines = 0, 0\n"
            "debug.sethook(function() counted = counted + 1 end, '', 100)\n"
            "worker = coroutine.create(function()\n"
            "    while true do\n"
            "        coroutine.yield()\n"
            "    end\n"
            "end)\n"
            "debug.sethook(worker, function() lines = lines + 1 end, 'l')\n";
        ASSERT_TRUE(Interpreter::ExecuteString(setup));
        Write("Scripts/Busy.lua",
            "counted, lines = 0, 0\n"
            "for i = 1, 10000 do end\n"
            "coroutine.resume(worker)\n"
            "coroutine.resume(worker)\n");
        ASSERT_TRUE(Interpreter::ExecuteFile("Scripts/Busy.lua"));
        EXPECT_GT(GlobalNumber("counted"), 0);
        EXPECT_GT(GlobalNumber("lines"), 0);

        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        debugger.Start([](TestDebugger& d) {
            if (d.AwaitConnection()) d.AwaitDisconnection();
        });
        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
        ASSERT_TRUE(Interpreter::ExecuteFile("Scripts/Busy.lua"));
        EXPECT_EQ(GlobalNumber("counted"), 0);
        EXPECT_EQ(GlobalNumber("lines"), 0);
        EXPECT_TRUE(Interpreter::Disconnect(Patience));
        debugger.Join();
        ExpectCleanSession(debugger);

        ASSERT_TRUE(Interpreter::ExecuteFile("Scripts/Busy.lua"));
        EXPECT_GT(GlobalNumber("counted"), 0);
        EXPECT_GT(GlobalNumber("lines"), 0);
        std::string masks = "_, mask, count = debug.gethook()\n_, workermask = debug.gethook(worker)\n";
        ASSERT_TRUE(Interpreter::ExecuteString(masks));
        EXPECT_EQ(GlobalNumber("count"), 100);
        lua_getglobal(Interpreter::L, "workermask");
        EXPECT_STREQ(lua_tostring(Interpreter::L, -1), "l");
        lua_pop(Interpreter::L, 1);
    }

    // A hook the game sets or clears while a link is up waits as one set before the link
    // does, and takes effect once the link goes: the debugger stops at every breakpoint, in
    // the main chunk, in a coroutine made before and in one made after, on every link of
    // the game, made, dropped and made again.
    TEST_F(Debugger, AHookTheGameSetsDuringALinkWaitsForTheLinkToGo)
    {
        Write("Scripts/Setup.lua",
            "counted = 0\n"
            "function hook() counted = counted + 1 end\n"
            "worker = coroutine.create(function()\n"
            "    while true do\n"
            "        local busy = tostring(1)\n"
            "        for i = 1, 200 do end\n"
            "        coroutine.yield()\n"
            "    end\n"
            "end)\n");
        // Its first line is the game's own change of hook, if any.
        const std::string linked =
            "local here = 1\n"
            "coroutine.resume(worker)\n"
            "local later = coroutine.create(function()\n"
            "    local inner = 1\n"
            "end)\n"
            "coroutine.resume(later)\n";
        Write("Scripts/Busy.lua",
            "for i = 1, 1000 do local text = tostring(i) end\n"
            "coroutine.resume(worker)\n");
        enum When { Before, During, ClearedDuring };
        const struct
        {
            const char* mask;
            int count;
        } masks[] = {{"l", 0}, {"c", 0}, {"r", 0}, {"", 50}};
        for (const bool coroutine : {false, true})
        {
            for (const auto& mask : masks)
            {
                for (const When when : {Before, During, ClearedDuring})
                {
                    SCOPED_TRACE(std::string(coroutine ? "a coroutine's" : "the main chunk's") + " hook of mask '" + mask.mask +
                        "' and count " + std::to_string(mask.count) +
                        (when == Before ? ", set before" : when == During ? ", set during" : ", cleared during") + " the link");
                    Interpreter::Reset();
                    Interpreter::breakpoints.clear();
                    for (const auto& [path, line] : {std::pair<const char*, int>{"Scripts/Setup.lua", 4},
                             {"Scripts/Linked.lua", 1}, {"Scripts/Linked.lua", 4}})
                    {
                        Interpreter::SetBreakpoint(BreakpointName(path), line);
                    }
                    ASSERT_TRUE(Interpreter::ExecuteFile("Scripts/Setup.lua"));
                    const std::string target = coroutine ? "worker, " : "";
                    const std::string set =
                        "debug.sethook(" + target + "hook, '" + mask.mask + "', " + std::to_string(mask.count) + ")";
                    const std::string clear = coroutine ? "debug.sethook(worker)" : "debug.sethook()";
                    if (when != During)
                    {
                        std::string before = set;
                        ASSERT_TRUE(Interpreter::ExecuteString(before));
                    }
                    Write("Scripts/Linked.lua", (when == Before ? "" : when == During ? set : clear) + " counted = 0\n" + linked);

                    TestDebugger debugger;
                    ASSERT_TRUE(debugger.Listening());
                    debugger.Start([](TestDebugger& d) {
                        for (int link = 0; link < 2; ++link)
                        {
                            if (!d.AwaitConnection()) return;
                            for (int stop = 0; stop < 3; ++stop)
                            {
                                if (!d.AwaitStack()) return;
                                d.Send(ContinueMessage);
                            }
                            if (!d.AwaitDisconnection()) return;
                        }
                    });
                    for (int link = 0; link < 2; ++link)
                    {
                        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
                        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Linked.lua"));
                        // The game sees its own hook, and the hook waits.
                        std::string own = "_, mask, count = debug.gethook(" + (coroutine ? std::string("worker") : "") +
                            ") own = (debug.gethook(" + (coroutine ? std::string("worker") : "") + ") == hook)";
                        ASSERT_TRUE(Interpreter::ExecuteString(own));
                        EXPECT_EQ(GlobalNumber("counted"), 0);
                        ASSERT_TRUE(Interpreter::Disconnect(Patience));
                        EXPECT_EQ(debugger.stacks.size(), 3u * (link + 1));

                        ASSERT_TRUE(Interpreter::ExecuteFile("Scripts/Busy.lua"));
                        lua_getglobal(Interpreter::L, "own");
                        const bool owned = lua_toboolean(Interpreter::L, -1) != 0;
                        lua_pop(Interpreter::L, 1);
                        lua_getglobal(Interpreter::L, "mask");
                        const std::string shown = lua_isstring(Interpreter::L, -1) ? lua_tostring(Interpreter::L, -1) : "";
                        lua_pop(Interpreter::L, 1);
                        if (when == ClearedDuring)
                        {
                            EXPECT_EQ(GlobalNumber("counted"), 0);
                            EXPECT_FALSE(owned);
                            EXPECT_EQ(shown, "");
                        }
                        else
                        {
                            EXPECT_GT(GlobalNumber("counted"), 0);
                            EXPECT_TRUE(owned);
                            EXPECT_EQ(shown, mask.mask);
                            EXPECT_EQ(GlobalNumber("count"), mask.count);
                        }
                    }
                    debugger.Join();
                    ExpectCleanSession(debugger);
                }
            }
        }
    }

    TEST_F(Debugger, DisconnectThatTimesOutLeavesTheLinkDown)
    {
        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        std::atomic<bool> answered(false);
        debugger.Start([&](TestDebugger& d) {
            answered = d.AwaitConnection();
            d.silent = true;
        });
        ASSERT_TRUE(Interpreter::Connect("127.0.0.1", debugger.Port(), Patience));
        // The debugger sees the link only once the engine acknowledges, at its next poll.
        EXPECT_TRUE(PollUntil([&] { return answered.load(); }));
        debugger.Join();
        ExpectCleanSession(debugger);

        // Nobody acknowledges any more.
        const int start = Time::Millisecs();
        EXPECT_FALSE(Interpreter::Disconnect(300));
        EXPECT_GE(Time::Millisecs() - start, 300);
        EXPECT_FALSE(Interpreter::IsConnected());
        // So a stop no longer waits for anyone.
        Interpreter::SetBreakpoint(BreakpointName("Scripts/Stop.lua"), 0);
        Write("Scripts/Stop.lua", "reached = 1\n");
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Stop.lua"));
        EXPECT_EQ(GlobalNumber("reached"), 1);
        EXPECT_TRUE(Interpreter::Disconnect(300));
    }

    TEST_F(Debugger, ConnectToNobodyTimesOutOnTheLow16BitsOfThePort)
    {
        const SilentPort nobody;
        const int start = Time::Millisecs();
        EXPECT_FALSE(Interpreter::Connect("127.0.0.1", 65536 + nobody.port, 200));
        EXPECT_GE(Time::Millisecs() - start, 200);
        EXPECT_EQ(Interpreter::DebuggerAddress.port, nobody.port);
        EXPECT_FALSE(Interpreter::IsConnected());
        // Without a link the debugger's update returns at once and sends nothing.
        Interpreter::DebugUpdate("", true);
    }

    // The program's own fatal-error hook ends the process first; this embedding has none,
    // so the engine's path runs on into the debugger.
    TEST_F(Debugger, FatalErrorInAScriptSendsTheStackAndWaits)
    {
        TestDebugger debugger;
        ASSERT_TRUE(debugger.Listening());
        const Outcome outcome = RunInChild(
            [&] {
                // A state of the child's own, with a client of its own.
                Interpreter::Reset();
                if (!Interpreter::Connect("127.0.0.1", debugger.Port(), Patience)) return;
                Register("fail", Fail);
                std::string script = "local marker = 42\nfail()\n";
                Interpreter::ExecuteString(script);
            },
            // The child's connection waits in the listening socket until the debugger's
            // thread, started only once the child exists, takes it.
            [&] {
                debugger.Start([](TestDebugger& d) {
                    if (!d.AwaitConnection() || !d.AwaitStack()) return;
                    d.Send(ContinueMessage);
                    // The engine ends its process as soon as it goes on: a hang-up now would
                    // find nobody to answer it, whenever it reached the engine too late.
                    d.Drop();
                });
            });
        debugger.Join();
        ExpectCleanSession(debugger);

        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Initializing Lua...\nExecuting file \"" + folder +
            "/Scripts/Error.lua\"\nError: boom\nSending stack to debugger...\n");
        ASSERT_EQ(debugger.stacks.size(), 1u);
        EXPECT_EQ(Contains(debugger.stacks[0], "\t\tmarker=42\n"), "");
        EXPECT_EQ(Contains(debugger.stacks[0], "\tname: fail\n"), "");
    }
}
