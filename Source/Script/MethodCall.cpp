/*
 * Lays out object:name(arguments) on the script stack. Find puts the function and a copy of the
 * object, as self, above the object. The Push overloads add the arguments in order, and Call runs
 * the function.
 */
#include "Script/MethodCall.h"

#include "Script/Interpreter.h"

namespace Veltrane
{
    MethodCall::Result MethodCall::Find(const std::string& name)
    {
        if (!Interpreter::IsTable()) return Result::NoTable;
        Interpreter::PushString(name);
        // Replaces the pushed name with object[name], so a value that is not a function stays on
        // the stack.
        Interpreter::GetTable(-2);
        if (!Interpreter::IsFunction()) return Result::NoFunction;
        Interpreter::PushValue(-2);
        return Result::Returned;
    }

    MethodCall::Result MethodCall::Call(const int arguments, const int results)
    {
        // Self counts as one more argument, so two arguments from Invoke make three here.
        return Interpreter::Invoke(arguments + 1, results, 0) ? Result::Returned : Result::Failed;
    }

    void MethodCall::Push(Object* object) { Interpreter::PushObject(object); }
    void MethodCall::Push(const bool value) { Interpreter::PushBool(value); }
    void MethodCall::Push(const int value) { Interpreter::PushInt(value); }
    void MethodCall::Push(const float value) { Interpreter::PushFloat(value); }
    void MethodCall::Push(const char* text) { Interpreter::PushString(text); }
    void MethodCall::Push(const std::string& text) { Interpreter::PushString(text); }
    void MethodCall::Push(const Vec3& value) { Interpreter::PushVec3(value); }
}
