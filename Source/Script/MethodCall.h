#pragma once

#include <string>

namespace Veltrane
{
    class Object;
    class Vec3;

    // Calls a function stored in a script object, a table such as the game's App or an
    // entity's script, with the object as self: object:name(arguments...). The object is
    // the value on top of the stack. After a call that returned, its results lie above the
    // object; whatever a call leaves on the stack is for the caller's StackGuard to clear.
    class MethodCall
    {
    public:
        enum class Result
        {
            NoTable,     // the object is not a table
            NoFunction,  // the object holds no function under the name
            Failed,      // the function raised an error, already reported
            Returned,
        };

        template <typename... Arguments>
        static Result Invoke(const std::string& name, const int results, const Arguments&... arguments)
        {
            const Result found = Find(name);
            if (found != Result::Returned) return found;
            (Push(arguments), ...);
            return Call(static_cast<int>(sizeof...(arguments)), results);
        }

    private:
        // Pushes the function and the object as its first argument.
        static Result Find(const std::string& name);
        static Result Call(const int arguments, const int results);

        static void Push(Object* object);
        static void Push(const bool value);
        static void Push(const int value);
        static void Push(const float value);
        static void Push(const char* text);
        static void Push(const std::string& text);
        static void Push(const Vec3& value);
    };
}
