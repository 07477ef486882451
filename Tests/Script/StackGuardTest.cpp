/*
 * Checks that a StackGuard records the height at its construction and restores it when it leaves
 * scope, even when guards are nested. A stack that has dropped below the recorded height is fatal,
 * and that case is run in a child process.
 */
#include <gtest/gtest.h>

#include "Script/Interpreter.h"
#include "Script/ScriptFolder.h"
#include "Script/StackGuard.h"
#include "Support/Fatal.h"

using namespace Veltrane;
using namespace VeltraneTest;

namespace
{
    class StackGuardTest : public ScriptFolder
    {
    };

    TEST_F(StackGuardTest, PutsBackTheHeightItFoundWhateverWasPushedMeanwhile)
    {
        const int before = Interpreter::GetStackSize();
        {
            const StackGuard outer;
            EXPECT_EQ(outer.height, before);
            Interpreter::PushInt(1);
            {
                const StackGuard inner;
                Interpreter::PushNull();
                Interpreter::PushString("x");
            }
            // The inner guard has removed only its own two values; the outer guard's 1 remains.
            EXPECT_EQ(Interpreter::GetStackSize(), before + 1);
            Interpreter::NewTable();
        }
        EXPECT_EQ(Interpreter::GetStackSize(), before);
    }

    // Values taken from below the noted height mean the protocol was broken somewhere.
    TEST_F(StackGuardTest, AStackBelowTheNotedHeightIsFatal)
    {
        const Outcome outcome = RunInChild([] {
            Interpreter::PushNull();
            const StackGuard guard;
            // This pops the value the guard found as well, leaving the stack below its noted
            // height, which the guard reports as a stack size error.
            Interpreter::Pop(2);
        });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Error: Stack size error.\n");
    }
}
