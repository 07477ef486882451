#pragma once

namespace Veltrane
{
    // Notes the height of the script stack and puts it back when it goes out of scope, so
    // that every way out of a call into a script leaves the stack as it was found. A stack
    // found lower than the noted height is the fatal "Stack size error.".
    class StackGuard
    {
    public:
        StackGuard();
        ~StackGuard();
        StackGuard(const StackGuard&) = delete;
        StackGuard& operator=(const StackGuard&) = delete;

        const int height;
    };
}
