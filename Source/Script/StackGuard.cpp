#include "Script/StackGuard.h"

#include "Script/Interpreter.h"

namespace Veltrane
{
    StackGuard::StackGuard() : height(Interpreter::GetStackSize()) {}

    StackGuard::~StackGuard() { Interpreter::SetStackSize(height); }
}
