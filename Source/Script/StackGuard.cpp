/*
 * Records the stack height and the exceptions in flight, and restores the height unless a newer
 * exception is leaving.
 */
#include "Script/StackGuard.h"

#include <exception>

#include "Script/Interpreter.h"

namespace Veltrane
{
    StackGuard::StackGuard() : height(Interpreter::GetStackSize()), unwinding(std::uncaught_exceptions()) {}

    StackGuard::~StackGuard()
    {
        if (std::uncaught_exceptions() > unwinding) return;
        Interpreter::SetStackSize(height);
    }
}
