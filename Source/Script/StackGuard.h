#pragma once

namespace Veltrane
{
    // Notes the height of the script stack and puts it back when it goes out of scope, so
    // that every way out of a call into a script leaves the stack as it was found. A stack
    // found lower than the noted height is the fatal "Stack size error.".
    // A Lua error leaving through the guard's frame is on its way to the protected call
    // that catches it, which puts the stack back itself; until then the stack belongs to
    // the frame that raised it, so the guard leaves it alone.
    class StackGuard
    {
    public:
        StackGuard();
        ~StackGuard();
        StackGuard(const StackGuard&) = delete;
        StackGuard& operator=(const StackGuard&) = delete;

        const int height;

    private:
        const int unwinding;
    };
}
