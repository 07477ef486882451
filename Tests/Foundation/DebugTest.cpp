// Fatal errors and assertions. Every fatal path runs in a child process; the
// exact output and the exit status 1 are asserted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Support/Fatal.h"
#include "Support/TempFolder.h"

using namespace Veltrane;

namespace
{
    // Hooks and callbacks write straight to standard output, so that their order
    // relative to the log line shows in the child's output.
    void CallbackWrites(char* text) { std::printf("callback(%s)\n", text); }
    void HookOneWrites(char* text) { std::printf("hook1(%s)\n", text); }
    void HookTwoWrites(char* text) { std::printf("hook2(%s)\n", text); }
    void PrintHookWrites(char* text) { std::printf("print(%s)\n", text); }
    // Flushes by hand because _exit skips stdio; status 7 tells this end apart from Error's own 1.
    void HookEndsTheProcess(char* text)
    {
        std::printf("bare(%s)\n", text);
        std::fflush(stdout);
        _exit(7);
    }
    const char* firstBuffer = nullptr;
    void HookNotesBuffer(char* text) { firstBuffer = text; }
    // Prints 1 only if this hook got the very pointer the earlier hook saw.
    void HookSeesSameBuffer(char* text) { std::printf("same=%d\n", text == firstBuffer ? 1 : 0); }

    // Values for the ScriptRunning and DebuggerStop seams. Only children set them, so each child
    // starts from the values the parent never changed.
    bool Running() { return true; }
    bool NotRunning() { return false; }
    void DebuggerStops() { std::printf("debugger stop\n"); }

    // One row of ErrorLineTable: the message, whether a script reports running, and the exact
    // output expected.
    struct Case
    {
        std::string message;
        bool running;
        std::string expected;
    };
}

TEST(DebugTest, AssertTrueReturnsAndPrintsNothing)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        Debug::Assert(true, "Assert failed.");
        Debug::Assert(1 + 1 == 2, "never");
    });
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.status, 0);
}

TEST(DebugTest, AssertFalseIsFatal)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        Debug::Assert(false, "Assert failed.");
        // Never reached, because the failed assert ends the process before the print.
        std::printf("returned\n");
    });
    EXPECT_EQ(outcome.output, "Error: Assert failed.\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, ErrorLineTable)
{
    // In the table, only a message starting with exactly Lua Error: while a script runs loses the
    // Error: prefix; a missing colon, another case or a leading space keeps it. With a script
    // running, the debugger stop follows the line whatever the message; without one it never does.
    const Case cases[] = {
        {"x", false, "Error: x\n"},
        {"", false, "Error: \n"},
        {"Lua Error: boom", false, "Error: Lua Error: boom\n"},
        {"Lua Error: boom", true, "Lua Error: boom\ndebugger stop\n"},
        {"Lua Error:", true, "Lua Error:\ndebugger stop\n"},
        {"Lua Error", true, "Error: Lua Error\ndebugger stop\n"},
        {"lua error: boom", true, "Error: lua error: boom\ndebugger stop\n"},
        {" Lua Error: boom", true, "Error:  Lua Error: boom\ndebugger stop\n"},
        {"Stack size error.", true, "Error: Stack size error.\ndebugger stop\n"},
        {"Stack size error.", false, "Error: Stack size error.\n"},
    };
    for (const Case& c : cases)
    {
        const auto outcome = VeltraneTest::RunInChild([&c] {
            Debug::ScriptRunning = c.running ? Running : NotRunning;
            Debug::DebuggerStop = DebuggerStops;
            Debug::Error(c.message);
        });
        EXPECT_EQ(outcome.output, c.expected) << c.message;
        EXPECT_EQ(outcome.status, 1) << c.message;
    }
}

TEST(DebugTest, ScriptRunningWithoutADebuggerSeamPrintsOnly)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        Debug::ScriptRunning = Running;
        Debug::Error("Lua Error: boom");
    });
    // With no DebuggerStop set, the line prints and the process still ends with status 1.
    EXPECT_EQ(outcome.output, "Lua Error: boom\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, CallbackThenHooksThenLine)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        System::SetCallback(2, CallbackWrites);
        System::AddHook(System::DebugErrorHook, HookOneWrites);
        System::AddHook(System::DebugErrorHook, HookTwoWrites);
        System::AddHook(CALLBACK_PRINT, PrintHookWrites);
        Debug::Error("x");
    });
    // The order is the callback, the error hooks in the order added, the line, and then the print
    // hook, which gets the whole line with its prefix.
    EXPECT_EQ(outcome.output, "callback(x)\nhook1(x)\nhook2(x)\nError: x\nprint(Error: x)\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, HooksShareOneBuffer)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        System::AddHook(System::DebugErrorHook, HookNotesBuffer);
        System::AddHook(System::DebugErrorHook, HookSeesSameBuffer);
        Debug::Error("y");
    });
    EXPECT_EQ(outcome.output, "same=1\nError: y\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, AHookMayEndTheProcess)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        System::AddHook(System::DebugErrorHook, HookEndsTheProcess);
        Debug::Error("bare message");
    });
    // The hook ends the process first, so the error line never appears.
    EXPECT_EQ(outcome.output, "bare(bare message)\n");
    EXPECT_EQ(outcome.status, 7);
}

TEST(DebugTest, LogModeOffPrintsNothingButStillEnds)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        SetLogMode(false);
        Debug::Error("quiet");
    });
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, ErrorRunsNoExitHandlersAndKeepsBufferedOutput)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        std::atexit([] { std::printf("exit handler\n"); });
        std::printf("buffered ");  // not yet flushed when the error comes
        Debug::Error("z");
    });
    // Buffered output is flushed before the line, yet the exit handler never runs.
    EXPECT_EQ(outcome.output, "buffered Error: z\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(DebugTest, ErrorFromAWorkerThread)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        std::thread worker([] { Debug::Error("Thread failure."); });
        worker.join();
        std::printf("returned\n");
    });
    // The worker's error ends the whole process, so join never returns and returned is not
    // printed.
    EXPECT_EQ(outcome.output, "Error: Thread failure.\n");
    EXPECT_EQ(outcome.status, 1);
}

// The end writes out every open stream, the program's own files as much as the log; a
// stream whose lock another thread keeps (as one waiting in a read does) holds it up for
// a moment only.
TEST(DebugTest, ErrorWritesOutOpenFilesAndEndsWhileAStreamIsHeld)
{
    const VeltraneTest::TempFolder folder;
    const std::string path = folder / "kept.txt";
    const auto written = VeltraneTest::RunInChild([&path] {
        // The child never closes or flushes the file; kept reaching the disk shows that the end
        // wrote it out.
        std::fputs("kept", std::fopen(path.c_str(), "w"));
        Debug::Error("w");
    });
    EXPECT_EQ(written.output, "Error: w\n");
    EXPECT_EQ(written.status, 1);
    EXPECT_EQ(VeltraneTest::ReadFile(path), "kept");

    const auto held = VeltraneTest::RunInChild([] {
        // The body's thread takes this stream's lock and holds it while waiting in join, so the
        // worker's error meets a locked stream.
        flockfile(std::tmpfile());
        // Without its own way out the end would wait here for good.
        std::thread([] {
            // Status 99 after 30 seconds would mark a hang; the expected 1 shows the end went on
            // without the lock.
            sleep(30);
            _exit(99);
        }).detach();
        std::thread worker([] { Debug::Error("Thread failure."); });
        worker.join();
    });
    EXPECT_EQ(held.output, "Error: Thread failure.\n");
    EXPECT_EQ(held.status, 1);
}

TEST(DebugTest, StopWithoutScriptOrDebuggerDoesNothing)
{
    // Each call lacks either a running script or a debugger seam, so none of them stops and all
    // return silently.
    const auto outcome = VeltraneTest::RunInChild([] {
        Debug::Stop("m");  // no seams at all
        Debug::DebuggerStop = DebuggerStops;
        Debug::Stop("m");  // no interpreter: no script running
        Debug::ScriptRunning = NotRunning;
        Debug::Stop("m");
        Debug::ScriptRunning = Running;
        Debug::DebuggerStop = nullptr;
        Debug::Stop("m");  // a script runs, but no debugger seam
        std::printf("returned\n");
    });
    EXPECT_EQ(outcome.output, "returned\n");
    EXPECT_EQ(outcome.status, 0);
}

TEST(DebugTest, StopUnderARunningScriptHaltsInTheDebuggerAndReturns)
{
    const auto outcome = VeltraneTest::RunInChild([] {
        Debug::ScriptRunning = Running;
        Debug::DebuggerStop = DebuggerStops;
        Debug::Stop("");
        std::printf("returned\n");
    });
    // The empty message is not printed; Stop halts in the debugger and comes back to print
    // returned.
    EXPECT_EQ(outcome.output, "debugger stop\nreturned\n");
    EXPECT_EQ(outcome.status, 0);
}
