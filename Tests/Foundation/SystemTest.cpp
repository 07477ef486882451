// System services: the log, hooks, callbacks, the command line and the number texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/Object.h"
#include "Foundation/System.h"
#include "Support/Fatal.h"

using namespace Veltrane;

namespace
{
    // Each text hook appends its text here, tagged with the hook's letter, so the tests can check
    // which hooks ran and in what order.
    std::vector<std::string> received;

    void HookA(char* text) { received.push_back(std::string("A:") + text); }
    void HookB(char* text) { received.push_back(std::string("B:") + text); }

    // Every print hook of one line sees one and the same buffer.
    std::vector<const char*> buffers;
    // Records the pointer each hook receives, so that the tests can compare the buffers.
    void BufferHook(char* text) { buffers.push_back(text); }

    // The hooks, arguments, callbacks, Lua collector and log mode are all process-wide. Resetting
    // them in SetUp and again in TearDown keeps one test's registrations from reaching another.
    class SystemTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            received.clear();
            buffers.clear();
            System::hooks.clear();
            System::Arguments.clear();
            System::callbacks.clear();
            SetLogMode(true);
        }
        void TearDown() override
        {
            System::hooks.clear();
            System::Arguments.clear();
            System::callbacks.clear();
            System::callback_print = nullptr;
            System::callback_debugerror = nullptr;
            System::callback_emitevent = nullptr;
            System::callback_materialloadbestguess = nullptr;
            System::LuaCollectGarbage = nullptr;
            SetLogMode(true);
        }

        // Runs the body in a child process and returns what it printed, expecting exit status 0.
        // Printing and hook changes in the body do not affect the parent.
        static std::string Output(const std::function<void()>& body)
        {
            const auto outcome = VeltraneTest::RunInChild(body);
            EXPECT_EQ(outcome.status, 0);
            return outcome.output;
        }
    };

    // Holds one command line without the program path, and the property map expected from it.
    struct Case
    {
        std::vector<const char*> arguments;  // argv[1] on
        std::vector<std::pair<std::string, std::string>> properties;
    };
}

TEST_F(SystemTest, LogModeStartsOn) { EXPECT_TRUE(logmode); }

// "+key" takes the next argument verbatim as its value, even when that argument is empty or starts
// with + or -. "-flag" stores "1". A bare + or -, a trailing "+key" and plain words add nothing. A
// later setting of a key replaces an earlier one, keys are case-sensitive, and only one leading
// sign is removed, so "--double" is stored as "-double".
TEST_F(SystemTest, CommandLineTable)
{
    const Case cases[] = {
        {{}, {}},
        {{"+debuggerport", "8000", "-flag"}, {{"debuggerport", "8000"}, {"flag", "1"}}},
        {{"+key", "-x"}, {{"key", "-x"}}},
        {{"+key", "+other"}, {{"key", "+other"}}},
        {{"+key", ""}, {{"key", ""}}},
        {{"+", "-", ""}, {}},
        {{"+", "value"}, {}},
        {{"-", "+k", "v"}, {{"k", "v"}}},
        {{"+last"}, {}},
        {{"+a", "1", "+a", "2"}, {{"a", "2"}}},
        {{"-a", "+a", "3"}, {{"a", "3"}}},
        {{"+a", "3", "-a"}, {{"a", "1"}}},
        {{"plain", "x", "-y"}, {{"y", "1"}}},
        {{"+A", "upper", "+a", "lower"}, {{"A", "upper"}, {"a", "lower"}}},
        {{"--double", "+-k", "v"}, {{"-double", "1"}, {"-k", "v"}}},
        {{"+k", "a b", "-f"}, {{"k", "a b"}, {"f", "1"}}},
    };
    for (const Case& c : cases)
    {
        // Clearing before each case keeps every expected map free of keys left over from earlier
        // cases.
        System::Arguments.clear();
        std::vector<const char*> argv = {"/path/to/program"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        System::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
        const std::map<std::string, std::string> expected(c.properties.begin(), c.properties.end());
        std::string text;
        for (const char* a : c.arguments) text += std::string("'") + a + "' ";
        EXPECT_EQ(System::Arguments, expected) << text;
    }
}

// argv[0] is skipped even when it looks like a flag. A count of 0 with a null argv adds nothing.
TEST_F(SystemTest, ProgramPathIsSkipped)
{
    const char* argv[] = {"-program"};
    System::ParseCommandLine(1, argv);
    EXPECT_TRUE(System::Arguments.empty());
    System::ParseCommandLine(0, nullptr);
    EXPECT_TRUE(System::Arguments.empty());
}

// A stored value wins; otherwise the default is returned, which is "" when no default is given.
// "+dangling" had no value, so it was never stored.
TEST_F(SystemTest, GetProperty)
{
    const char* argv[] = {"program", "+debuggerport", "8000", "-flag", "+a", "1", "+a", "2", "+dangling"};
    System::ParseCommandLine(9, argv);
    EXPECT_EQ(System::GetProperty("flag", "0"), "1");
    EXPECT_EQ(System::GetProperty("debuggerport"), "8000");
    EXPECT_EQ(System::GetProperty("a"), "2");
    EXPECT_EQ(System::GetProperty("A", "default"), "default");
    EXPECT_EQ(System::GetProperty("dangling", "none"), "none");
    EXPECT_EQ(System::GetProperty("missing"), "");
}

TEST_F(SystemTest, NumberTextTable)
{
    const struct
    {
        std::string text;
        std::string expected;
    } cases[] = {
        {String(0), "0"},
        {String(-17), "-17"},
        {String(INT_MAX), "2147483647"},
        {String(INT_MIN), "-2147483648"},
        {String(4294967295u), "4294967295"},
        {String(-9000000000L), "-9000000000"},
        {String(18446744073709551615UL), "18446744073709551615"},
        {IntToString(-5), "-5"},
        {IntToString(1234567), "1234567"},
        {String(0.5), "0.5"},
        {String(1.0), "1"},
        {String(0.0), "0"},
        {String(-0.0), "-0"},
        {String(-2.25), "-2.25"},
        {String(1234567.0), "1.23457e+06"},
        {String(123456.0), "123456"},
        {String(1000000.0), "1e+06"},
        {String(0.0001), "0.0001"},
        {String(0.00001), "1e-05"},
        {String(3.14159265), "3.14159"},
        {String(static_cast<double>(2.5f)), "2.5"},
        {String(static_cast<double>(0.1f)), "0.1"},
        {String(1e300 * 1e10), "inf"},
        {String(-1e300 * 1e10), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// Each overload prints one line. A null Object pointer prints as 0x00000000, and an object given
// by pointer or by reference prints the text from GetAddress. An empty string gives an empty line.
TEST_F(SystemTest, PrintOverloads)
{
    Object* object = new Object;
    const std::string address = Object::GetAddress(object);
    const std::string output = Output([object] {
        System::Print(std::string("text"));
        System::Print("chars");
        System::Print(-3);
        System::Print(-4L);
        System::Print(5UL);
        System::Print(1000000.0);
        System::Print(2.5f);
        System::Print(static_cast<Object*>(nullptr));
        System::Print(object);
        System::Print(*object);
        Print(std::string("free"));
        Print(7);
        Print(0.25f);
        Print(static_cast<Object*>(nullptr));
        System::Print(std::string());
    });
    EXPECT_EQ(output, "text\nchars\n-3\n-4\n5\n1e+06\n2.5\n0x00000000\n" + address + "\n" + address +
                          "\nfree\n7\n0.25\n0x00000000\n\n");
    object->Release();
}

// The embedded NUL reaches the output, so the printed length comes from the string and not from a
// C-string scan.
TEST_F(SystemTest, PrintKeepsEmbeddedBytes)
{
    const std::string output = Output([] { System::Print(std::string("a\0b", 3)); });
    EXPECT_EQ(output, std::string("a\0b\n", 4));
}

// With log mode off, Print writes nothing and calls no hook. The printf calls report the hook
// count inside the child, where the hooks were added.
TEST_F(SystemTest, LogModeOffWritesNothingAndCallsNoHook)
{
    const std::string output = Output([] {
        System::AddHook(CALLBACK_PRINT, HookA);
        SetLogMode(false);
        System::Print("x");
        std::printf("[%zu]", received.size());
        SetLogMode(true);
        System::Print("x");
        std::printf("[%s]", received.empty() ? "" : received[0].c_str());
    });
    EXPECT_EQ(output, "[0]x\n[A:x]");
}

// Hooks run in the order they were added, and a hook stored under id 5 is not called for prints.
// RemoveHook in the middle means that "two" reaches only HookB and BufferHook. BufferHook runs
// once per printed line, so it records 2 entries.
TEST_F(SystemTest, PrintHooksRunInOrder)
{
    System::AddHook(CALLBACK_PRINT, HookA);
    System::AddHook(CALLBACK_PRINT, HookB);
    System::AddHook(CALLBACK_PRINT, BufferHook);
    System::AddHook(5, HookA);  // another id: not called
    SetLogMode(false);  // keep the test's output clean: hooks then do not run either
    System::Print("hidden");
    EXPECT_TRUE(received.empty());
    SetLogMode(true);
    testing::internal::CaptureStdout();
    System::Print("one");
    System::RemoveHook(CALLBACK_PRINT, HookA);
    System::Print("two");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "one\ntwo\n");
    EXPECT_EQ(received, (std::vector<std::string>{"A:one", "B:one", "B:two"}));
    ASSERT_EQ(buffers.size(), 2u);
}

namespace
{
    std::vector<const char*> sharedBuffers;
    void SharedA(char* text) { sharedBuffers.push_back(text); }
    void SharedB(char* text) { sharedBuffers.push_back(text); }
}

// For one printed line, both hooks get the same pointer, not separate copies of the text.
TEST_F(SystemTest, PrintHooksShareOneBuffer)
{
    sharedBuffers.clear();
    System::AddHook(CALLBACK_PRINT, SharedA);
    System::AddHook(CALLBACK_PRINT, SharedB);
    testing::internal::CaptureStdout();
    System::Print("line");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(sharedBuffers.size(), 2u);
    EXPECT_EQ(sharedBuffers[0], sharedBuffers[1]);
}

// The entries come out ordered by id, with entries of the same id in the order they were added and
// duplicates kept. RemoveHook drops only the first matching pair, and a pair that does not match
// changes nothing, so 3 entries remain.
TEST_F(SystemTest, GlobalHookTable)
{
    System::AddHook(3, HookA);
    System::AddHook(1, HookB);
    System::AddHook(3, HookB);
    System::AddHook(3, HookA);
    std::vector<std::pair<int, System::Hook>> entries(System::hooks.begin(), System::hooks.end());
    EXPECT_EQ(entries, (std::vector<std::pair<int, System::Hook>>{{1, HookB}, {3, HookA}, {3, HookB}, {3, HookA}}));
    System::RemoveHook(3, HookA);  // the first match only
    entries.assign(System::hooks.begin(), System::hooks.end());
    EXPECT_EQ(entries, (std::vector<std::pair<int, System::Hook>>{{1, HookB}, {3, HookB}, {3, HookA}}));
    System::RemoveHook(3, BufferHook);  // none: nothing
    System::RemoveHook(2, HookB);
    EXPECT_EQ(System::hooks.size(), 3u);
}

// These ids are fixed values; code that passes plain numbers, such as SetCallback(1, ...), relies
// on them.
TEST_F(SystemTest, HookIdConstants)
{
    EXPECT_EQ(CALLBACK_PRINT, 1);
    EXPECT_EQ(System::CALLBACK_NAVTILEUPDATE, 5);
    EXPECT_EQ(System::DebugErrorHook, 100);
}

namespace
{
    void PrintCallback(char*) {}
    void ErrorCallback(char*) {}
    void EventCallback(Event*) {}
    char* GuessCallback(char* text) { return text; }
}

// Numbers 1 to 4 fill the print, debug-error, event and material-guess slots, and the overload is
// chosen by the callback's type. An unknown number, or a callback whose type does not match the
// slot, changes nothing and adds nothing to the named callbacks or the hooks.
TEST_F(SystemTest, NumberedCallbacks)
{
    System::SetCallback(1, PrintCallback);
    System::SetCallback(2, ErrorCallback);
    System::SetCallback(3, EventCallback);
    System::SetCallback(4, GuessCallback);
    EXPECT_EQ(System::callback_print, PrintCallback);
    EXPECT_EQ(System::callback_debugerror, ErrorCallback);
    EXPECT_EQ(System::callback_emitevent, EventCallback);
    EXPECT_EQ(System::callback_materialloadbestguess, GuessCallback);

    // Other types, and slots given a callback of another signature.
    for (const int type : {0, 5, 7, -1, 100})
    {
        System::SetCallback(type, GuessCallback);
        System::SetCallback(type, EventCallback);
        System::SetCallback(type, PrintCallback);
    }
    System::SetCallback(1, EventCallback);
    System::SetCallback(2, GuessCallback);
    System::SetCallback(3, PrintCallback);
    System::SetCallback(4, ErrorCallback);
    EXPECT_EQ(System::callback_print, PrintCallback);
    EXPECT_EQ(System::callback_debugerror, ErrorCallback);
    EXPECT_EQ(System::callback_emitevent, EventCallback);
    EXPECT_EQ(System::callback_materialloadbestguess, GuessCallback);
    EXPECT_TRUE(System::callbacks.empty());
    EXPECT_TRUE(System::hooks.empty());

    // The cast picks the text-callback overload for a null pointer, which clears the debug-error
    // slot.
    System::SetCallback(2, System::TextCallback(nullptr));
    EXPECT_EQ(System::callback_debugerror, nullptr);
}

// Names are case-sensitive, and setting a name again replaces its pointer, so two entries remain.
TEST_F(SystemTest, NamedCallbacks)
{
    int a = 0, b = 0;
    System::SetCallback("name", &a);
    System::SetCallback("Name", &b);
    System::SetCallback("name", &b);
    EXPECT_EQ(System::callbacks.size(), 2u);
    EXPECT_EQ(System::callbacks["name"], &b);
    EXPECT_EQ(System::callbacks["Name"], &b);
}

// Writing to every byte of the 64 MiB block makes its pages count as resident. Without the memset,
// the block might not raise the reported usage by more than 32 MiB. The free GetMemoryUsage is a
// separate function that returns 0.
TEST_F(SystemTest, Queries)
{
    EXPECT_EQ(System::GetPlatformName(), "Linux");
    const int memory = System::GetMemoryUsage();
    EXPECT_GT(memory, 0);
    EXPECT_LE(memory, INT_MAX);
    // The resident size grows when fresh memory is touched.
    std::vector<char> block(64 << 20);
    std::memset(block.data(), 1, block.size());
    EXPECT_GT(System::GetMemoryUsage(), memory + (32 << 20));
    EXPECT_EQ(GetMemoryUsage(), 0);
}

// Notify writes no output, so the child's output holds only the printf, and it returns the value
// it was given.
TEST_F(SystemTest, NotifyReturnsTheValueAndShowsNothing)
{
    const std::string output = Output([] {
        const int result = System::Notify("message", 42);
        const int other = System::Notify("", -3);
        std::printf("%d %d", result, other);
    });
    EXPECT_EQ(output, "42 -3");
}

// GenerateError throws a const char*, so only a catch of that type sees the text.
TEST_F(SystemTest, GenerateErrorThrowsText)
{
    try
    {
        GenerateError();
        FAIL() << "no exception";
    }
    catch (const char* text)
    {
        EXPECT_STREQ(text, "an error!");
    }
}

namespace
{
    std::vector<std::string> garbageEvents;
    // Records its own deletion, so that the test can see when and in what order CollectGarbage
    // deletes queued objects.
    struct Tracked : Object
    {
        std::string name;
        explicit Tracked(std::string n) : name(std::move(n)) {}
        ~Tracked() override { garbageEvents.push_back("delete " + name); }
    };
    void LuaCollect() { garbageEvents.push_back("lua"); }
}

// With nothing queued and no Lua collector set, CollectGarbage does nothing. With a collector set,
// the collector runs first and then the queued objects are deleted in queue order. The null entry
// is passed over and the queue is left empty.
TEST_F(SystemTest, CollectGarbage)
{
    garbageEvents.clear();
    System::CollectGarbage();  // nothing queued, no interpreter
    EXPECT_TRUE(garbageEvents.empty());

    System::LuaCollectGarbage = LuaCollect;
    Object::Garbage.push_back(new Tracked("a"));
    Object::Garbage.push_back(nullptr);
    Object::Garbage.push_back(new Tracked("b"));
    System::CollectGarbage();
    EXPECT_EQ(garbageEvents, (std::vector<std::string>{"lua", "delete a", "delete b"}));
    EXPECT_TRUE(Object::Garbage.empty());
}
