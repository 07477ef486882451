/*
 * Exercises the interpreter's start-up, its stack pushes and reads, the display text of values,
 * error reporting, compile-only evaluation, file execution, object lifetimes and the paths that
 * end the process. The fixture writes a game folder whose Scripts/Error.lua defines
 * LuaErrorHandler, installs a print hook that collects into `printed`, and then resets the state.
 * Because the log is cleared after that reset, each test starts with an empty log and a stack that
 * holds only the handler. Fatal cases run in a child process and are judged by its exit status and
 * last output line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Object.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/StackGuard.h"
#include "Support/Fatal.h"
#include "Support/ObjectClass.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    // Every line the engine prints while the hook is installed; SetUp clears it after its reset,
    // so start-up messages are never counted.
    std::vector<std::string> printed;
    // Number of Counted objects alive, which shows when the engine deletes one through its
    // destructor.
    int live = 0;

    void Record(char* text) { printed.emplace_back(text); }

    class Counted : public Object
    {
    public:
        Counted() { ++live; }
        ~Counted() override { --live; }
    };

    using VeltraneTest::RegisterObjectClass;

    // Used as a registration hook that leaves one value on the stack, so that Reset can be seen to
    // refuse a registration that is not stack-neutral.
    int LeaveValueBehind(lua_State* L)
    {
        lua_pushnil(L);
        return 1;
    }

    // A fresh working folder with an error handler script, and a fresh state.
    class InterpreterTest : public ::testing::Test
    {
    protected:
        // The handler prefixes "handled: ", which is how the second call in the failed-call test
        // shows that the handler ran.
        const VeltraneTest::GameFolder game{"function LuaErrorHandler(message) return 'handled: ' .. tostring(message) end\n"};
        const std::string folder = game.path;
        const VeltraneTest::WorkingFolder working{folder};

        void SetUp() override
        {
            // TearDown restores this, so a test that swaps in another registration cannot leak it
            // into the next test.
            Interpreter::RegisterInterface = RegisterObjectClass;
            System::AddHook(CALLBACK_PRINT, Record);
            Interpreter::Reset();
            printed.clear();
        }

        void TearDown() override
        {
            System::RemoveHook(CALLBACK_PRINT, Record);
            Interpreter::RegisterInterface = RegisterObjectClass;
        }

        void Write(const std::string& path, const std::string& text) const { game.Write(path, text); }

        // The value a chunk of Lua returns, as display text.
        std::string Value(const std::string& expression, const int depth = 3, const bool quote = true)
        {
            const StackGuard guard;
            // Prefixing "return" makes the expression's value the chunk's result, left on top for
            // GetVariableValue; the guard then drops it again.
            EXPECT_EQ(luaL_dostring(Interpreter::L, ("return " + expression).c_str()), 0);
            return Interpreter::GetVariableValue(-1, depth, quote);
        }
    };

    TEST_F(InterpreterTest, StartUpPrintsInOrderAndLeavesTheHandlerAtTheBottom)
    {
        // A second reset inside the test, made after the log was cleared, so that the two start-up
        // lines can be observed in order.
        Interpreter::Reset();
        ASSERT_EQ(printed.size(), 2u);
        EXPECT_EQ(printed[0], "Initializing Lua...");
        EXPECT_EQ(printed[1], "Executing file \"" + folder + "/Scripts/Error.lua\"");
        // Height 1 is the handler function at index 1, which is the index that Invoke is given
        // when a failure should go through the handler.
        EXPECT_EQ(Interpreter::GetStackSize(), 1);
        EXPECT_TRUE(Interpreter::IsFunction(1));
        // ExecutedFiles is keyed by the lower-cased path.
        EXPECT_EQ(Interpreter::ExecutedFiles.count(String::Lower(folder + "/Scripts/Error.lua")), 1u);
        for (const char* name : {"componenttable", "scriptbasetable", "entityscripttable"})
        {
            Interpreter::GetGlobal(name);
            EXPECT_TRUE(Interpreter::IsTable()) << name;
            Interpreter::Pop();
        }
        // Everything present at start-up is hidden from the debugger's globals list.
        for (const char* name : {"print", "string", "Object", "Shader", "componenttable"})
        {
            EXPECT_TRUE(Interpreter::hiddenglobals[name]) << name;
        }
    }

    TEST_F(InterpreterTest, StackPushesConvertAsScriptsSeeThem)
    {
        const int height = Interpreter::GetStackSize();
        // 16777217 is 2^24 + 1 and comes back as 16777216, the nearest value a 32-bit float holds.
        Interpreter::PushInt(16777217);
        EXPECT_EQ(lua_tonumber(Interpreter::L, -1), 16777216.0);
        Interpreter::PushInt(-3);
        EXPECT_EQ(lua_tonumber(Interpreter::L, -1), -3.0);
        // The embedded NUL ends the string as scripts see it, so only "ab" survives.
        Interpreter::PushString(std::string("ab\0cd", 5));
        EXPECT_EQ(Interpreter::ToString(), "ab");
        Interpreter::PushObject(nullptr);
        EXPECT_TRUE(lua_isnil(Interpreter::L, -1));
        EXPECT_EQ(Interpreter::ToObject(-1), nullptr);
        // Index 50 is far above the stack; reading it gives false rather than failing.
        EXPECT_FALSE(Interpreter::ToBool(50));
        Interpreter::PushCObject(reinterpret_cast<Object*>(&printed));
        EXPECT_TRUE(Interpreter::IsObject());
        EXPECT_EQ(Interpreter::ToObject(), nullptr) << "a light userdata is never read as an object";
        Interpreter::SetStackSize(height);
        // Setting the height the stack already has is a no-op, so this second call changes
        // nothing.
        Interpreter::SetStackSize(height);
        EXPECT_EQ(Interpreter::GetStackSize(), height);
    }

    TEST_F(InterpreterTest, DisplayTextOfValues)
    {
        // depth limits how many table levels are shown: {x = 1} at depth 0 prints "{}". quote
        // wraps string values but never keys; a newline becomes a space, NUL and CR are escaped,
        // and '12' displays as a bare number.
        const struct
        {
            const char* expression;
            int depth;
            bool quote;
            const char* text;
        } cases[] = {
            {"'12'", 3, true, "12"},
            {"0.5", 3, true, "0.5"},
            {"'a\\nb'", 3, true, "\"a b\""},
            {"'a\\nb'", 3, false, "a b"},
            {"'a\\0b\\rc'", 3, true, "\"a\\0b\\rc\""},
            {"'a\\0b\\rc'", 3, false, "a\\0b\\rc"},
            {"{['k\\0\\r'] = 'v'}", 1, true, "{k\\0\\r=\"v\"}"},
            {"{x = 1}", 1, true, "{x=1}"},
            {"{x = 1}", 0, true, "{}"},
            {"{t = {}}", 1, true, "{t={}}"},
            {"nil", 3, true, "nil"},
            {"print", 3, true, "[CFunction]"},
            {"function() end", 3, true, "[Function]"},
            {"coroutine.create(function() end)", 3, true, "[Thread]"},
            {"true", 3, true, "true"},
            {"newproxy()", 3, true, "<userdata>"},
        };
        for (const auto& c : cases) EXPECT_EQ(Value(c.expression, c.depth, c.quote), c.text) << c.expression;
    }

    TEST_F(InterpreterTest, FailedCallsPrintOneJoinedLineAndKeepTheStack)
    {
        const int height = Interpreter::GetStackSize();
        Interpreter::GetGlobal("error");
        // With level 0, error adds no position, so the message is exactly this text: each line is
        // trimmed and the lines are joined by '|', which gives "a|b|c".
        Interpreter::PushString("a\n  b  \nc");
        Interpreter::PushInt(0);
        // Handler index 0 means no handler, so the raw message is printed.
        EXPECT_FALSE(Interpreter::Invoke(2, 0, 0));
        EXPECT_EQ(printed, std::vector<std::string>{"Lua Error: a|b|c"});
        Interpreter::SetStackSize(height);

        printed.clear();
        Interpreter::GetGlobal("error");
        Interpreter::PushString("boom");
        // Handler index 1 routes the error through LuaErrorHandler before it is printed.
        EXPECT_FALSE(Interpreter::Invoke(1, 0, 1));
        EXPECT_EQ(printed, std::vector<std::string>{"Lua Error: handled: boom"});
        Interpreter::SetStackSize(height);
        // A failed call still clears the running flag.
        EXPECT_FALSE(Interpreter::running);
    }

    TEST_F(InterpreterTest, RunningIsSetOnlyInsideProtectedCalls)
    {
        std::string text = "seen = Interpreter_running_probe()";
        // The probe returns the flag as it stands while the script is running.
        lua_register(Interpreter::L, "Interpreter_running_probe", [](lua_State* L) {
            lua_pushboolean(L, Interpreter::running);
            return 1;
        });
        EXPECT_TRUE(Interpreter::ExecuteString(text));
        Interpreter::GetGlobal("seen");
        EXPECT_TRUE(Interpreter::ToBool());
        Interpreter::Pop();
        EXPECT_FALSE(Interpreter::running);
    }

    TEST_F(InterpreterTest, EvaluateOnlyCompiles)
    {
        // Compiling without running leaves x unset and prints nothing.
        EXPECT_TRUE(Interpreter::EvaluateString("x = 1"));
        EXPECT_TRUE(printed.empty());
        Interpreter::GetGlobal("x");
        EXPECT_TRUE(lua_isnil(Interpreter::L, -1));
        Interpreter::Pop();
        EXPECT_FALSE(Interpreter::EvaluateString("x ="));
        ASSERT_EQ(printed.size(), 1u);
        // A syntax error is printed with a "Lua:" prefix and the chunk name [string ""].
        EXPECT_EQ(printed[0].rfind("Lua:[string \"\"]:1:", 0), 0u) << printed[0];
        // A missing file fails silently: the log keeps only the single earlier line.
        EXPECT_FALSE(Interpreter::EvaluateFile("Scripts/None.lua"));
        EXPECT_EQ(printed.size(), 1u);
        EXPECT_EQ(Interpreter::GetStackSize(), 1);
    }

    TEST_F(InterpreterTest, ExecuteFileRunsEveryTimeAndNamesTheChunkByRealPath)
    {
        Write("Scripts/Count.lua", "n = (n or 0) + 1\n");
        Write("Scripts/Where.lua", "where = debug.getinfo(1, 'S').source\n");
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Count.lua"));
        // The same file reached through a different relative path runs again, which brings n to 2.
        EXPECT_TRUE(Interpreter::ExecuteFile("./Scripts/../Scripts/Count.lua"));
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/Where.lua"));
        EXPECT_EQ(Value("n"), "2");
        // The chunk is named by the resolved absolute path, not by the path that was passed in.
        EXPECT_EQ(Value("where", 0, false), folder + "/Scripts/Where.lua");
        // Each ExecuteFile call prints one "Executing file" line.
        EXPECT_EQ(printed.size(), 3u);
        std::string text = "error('x')";
        EXPECT_FALSE(Interpreter::ExecuteString(text));
        EXPECT_EQ(printed.back(), "Lua Error: [string \"\"]:1: x");
        EXPECT_EQ(Interpreter::GetStackSize(), 1);
    }

    TEST_F(InterpreterTest, EngineObjectsStayWhileOwnedOnesAreCollected)
    {
        Counted* const kept = new Counted;
        Counted* const owned = new Counted;
        const int height = Interpreter::GetStackSize();
        // An engine object pushed to Lua remains owned by the engine; Lua's reference is dropped
        // once the value leaves the stack and is collected.
        Interpreter::PushObject(kept);
        EXPECT_EQ(Interpreter::ToObject(), kept);
        EXPECT_EQ(Value("1"), "1");
        // Once ownership passes to Lua, collection deletes the object and live drops to 1.
        Interpreter::TakeOwnership(owned);
        Interpreter::SetStackSize(height);
        Interpreter::CollectGarbage();
        EXPECT_EQ(live, 1) << "the owned object is deleted through its destructor";
        EXPECT_EQ(kept->GetRefCount(), 1);
        // Dropping this last reference deletes the kept object.
        Interpreter::ReleaseObject(kept);
        EXPECT_EQ(live, 0);
    }

    TEST_F(InterpreterTest, PersistenceAnchorsTheUserdata)
    {
        Counted* const object = new Counted;
        // Persistence places the object's userdata in objecttable, so that collection cannot take
        // it while the object lives.
        object->SetPersistence(true);
        Interpreter::GetGlobal("objecttable");
        lua_pushnil(Interpreter::L);
        EXPECT_NE(lua_next(Interpreter::L, -2), 0);
        EXPECT_EQ(Interpreter::ToObject(-1), object);
        // Brings the stack back down to just the handler.
        Interpreter::SetStackSize(1);
        // Releasing the object removes its anchor, which leaves objecttable empty.
        object->Release();
        EXPECT_EQ(Value("next(objecttable)"), "nil") << "the anchor leaves with the object";
    }

    // Fatal paths end the process with status 1 after printing their one line.
    TEST_F(InterpreterTest, FatalErrors)
    {
        const struct
        {
            const char* name;
            void (*body)();
            const char* output;
        } cases[] = {
            {"stack grown", [] { Interpreter::SetStackSize(Interpreter::GetStackSize() + 1); }, "Error: Stack size error.\n"},
            {"not a string", [] { Interpreter::PushNull(); Interpreter::ToString(-1); }, "Error: Lua index -1 is not a string.\n"},
            {"handler index", [] { Interpreter::PushNull(); Interpreter::PushNull(); Interpreter::Invoke(0, 0, 2); }, "Error: Assert failed.\n"},
            {"no handler", [] {
                 // Overwrites the handler script, relative to the working folder, with one that
                 // defines no LuaErrorHandler, so the next reset finds no handler.
                 VeltraneTest::WriteFile("Scripts/Error.lua", "x = 1\n");
                 Interpreter::Reset();
             }, "Error: Assert failed.\n"},
            {"registration left a value", [] {
                 Interpreter::RegisterInterface = LeaveValueBehind;
                 Interpreter::Reset();
             }, "Error: Assert failed.\n"},
            {"table error value", [] {
                 std::string text = "error({})";
                 // An error value that is a table rather than a string cannot be reported and
                 // trips an assertion.
                 Interpreter::ExecuteString(text);
             }, "Error: Assert failed.\n"},
        };
        // Each body runs in a child with the hook removed, so its output goes to the child's
        // output rather than into `printed`.
        for (const auto& c : cases)
        {
            const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
                printed.clear();
                System::RemoveHook(CALLBACK_PRINT, Record);
                c.body();
            });
            EXPECT_EQ(outcome.status, 1) << c.name;
            // Takes the last line: "x\nError: Y.\n" gives "Error: Y.\n". With a single line, rfind
            // returns npos, npos + 1 is 0, and the whole output is kept.
            const std::string tail = outcome.output.substr(outcome.output.rfind('\n', outcome.output.size() - 2) + 1);
            EXPECT_EQ(tail, c.output) << c.name << ": " << outcome.output;
        }
    }
}
