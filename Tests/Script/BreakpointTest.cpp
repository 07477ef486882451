/*
 * Tests the interpreter's breakpoint table: setting, removing and matching names and lines, and
 * loading the table from a text file. A name is stored as given, but a lookup lower-cases the
 * source, turns slashes into backslashes and matches one line up. The table maps each line to the
 * names set on it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Script/Interpreter.h"
#include "Script/ScriptFolder.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    // Same shape as Interpreter::breakpoints, with 0 as the value stored for each set name.
    typedef std::map<int, std::map<std::string, int>> Breakpoints;

    class BreakpointsTest : public ScriptFolder
    {
    };

    TEST_F(BreakpointsTest, MatchTheLowerCasedBackslashedSourceOneLineUp)
    {
        Interpreter::SetBreakpoint("\\game\\scripts\\app.lua", 9);
        // Stored under its own key, apart from the backslashed name.
        Interpreter::SetBreakpoint("/game/scripts/app.lua", 9);
        const struct
        {
            const char* source;
            int line;
            bool stops;
        } cases[] = {
            {"/Game/Scripts/App.lua", 10, true},
            {"\\GAME\\Scripts\\App.lua", 10, true},
            {"/Game/Scripts/App.lua", 9, false},
            {"/Game/Scripts/App.lua", 11, false},
            {"/Game/Scripts/Other.lua", 10, false},
        };
        for (const auto& c : cases) EXPECT_EQ(Interpreter::IsBreakpoint(c.source, c.line), c.stops) << c.source << ":" << c.line;

        // The name written with slashes is kept but can never match; removing the last
        // name of a line drops the line.
        Interpreter::RemoveBreakpoint("\\game\\scripts\\app.lua", 9);
        // Only the slashed entry remains, and no lookup ever produces slashes.
        EXPECT_FALSE(Interpreter::IsBreakpoint("/Game/Scripts/App.lua", 10));
        Interpreter::RemoveBreakpoint("/game/scripts/app.lua", 9);
        Interpreter::RemoveBreakpoint("/never/set.lua", 3);
        // Removing a name that was never set changes nothing.
        EXPECT_TRUE(Interpreter::breakpoints.empty());
    }

    TEST_F(BreakpointsTest, AScriptStopsNowhereWithoutADebugger)
    {
        Write("Scripts/App.lua", "first = 1\nsecond = 2\n");
        Interpreter::SetBreakpoint(BreakpointName("Scripts/App.lua"), 1);
        EXPECT_TRUE(Interpreter::ExecuteFile("Scripts/App.lua"));
        EXPECT_EQ(GlobalNumber("second"), 2);
    }

    TEST_F(BreakpointsTest, FileHoldsPairsOfNameAndLineLists)
    {
        // Names and comma-separated line lists alternate: 0x10 is read as 16, the CR before a line
        // break is dropped, a repeated name adds its lines, and a trailing name without a list
        // sets nothing.
        Write("Scripts/breakpoints.txt",
            "\\game\\a.lua\n"
            "1,2,3\r\n"
            "\\game\\b.lua\n"
            "0x10\n"
            "\\game\\a.lua\n"
            "7\n"
            "\\game\\unpaired.lua\n");
        EXPECT_TRUE(Interpreter::LoadBreakpoints("Scripts/breakpoints.txt"));
        const Breakpoints expected = {
            {1, {{"\\game\\a.lua", 0}}},
            {2, {{"\\game\\a.lua", 0}}},
            {3, {{"\\game\\a.lua", 0}}},
            {7, {{"\\game\\a.lua", 0}}},
            {16, {{"\\game\\b.lua", 0}}},
        };
        EXPECT_EQ(Interpreter::breakpoints, expected);

        // A file that cannot be read leaves the table as it was.
        EXPECT_FALSE(Interpreter::LoadBreakpoints("Scripts/missing.txt"));
        EXPECT_EQ(Interpreter::breakpoints, expected);
    }
}
