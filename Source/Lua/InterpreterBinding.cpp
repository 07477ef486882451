/*
 * Lets a fault the engine interpreter records during a script call surface as a Lua error on the
 * calling state. Every entry runs its engine operation through Scripted, which clears
 * Engine::fault, sets Engine::scriptcall, runs the operation and then calls RaiseFault. RaiseFault
 * resets the flag and, when a fault text was recorded, raises it with luaL_error, which leaves the
 * entry without returning. GetField and SetField replace a null name by an empty string and return
 * the text they passed.
 */
#include "Lua/InterpreterBinding.h"

#include <cstdio>
#include <type_traits>

#include "Script/LuaHeaders.h"

namespace VeltraneLua
{
    namespace
    {
        typedef Veltrane::Interpreter Engine;

        // The text is copied out before the jump, which leaves no C++ object behind (an
        // operation that failed its checks returns an empty result).
        void RaiseFault(lua_State* S)
        {
            // Reset before any jump, since luaL_error does not return and no line after it would
            // run.
            Engine::scriptcall = false;
            if (Engine::fault.empty()) return;
            // The message is cut to at most 95 characters: snprintf truncates and still terminates
            // inside the 96 bytes.
            char text[96];
            std::snprintf(text, sizeof text, "%s", Engine::fault.c_str());
            // Emptied before the jump, so no stale fault text remains once luaL_error leaves this
            // frame.
            Engine::fault.clear();
            // The "%s" format keeps a '%' inside the fault text from being read as a directive.
            luaL_error(S, "%s", text);
        }

        template <class Operation>
        auto Scripted(lua_State* S, Operation operation) -> decltype(operation())
        {
            // Clearing first means only a fault recorded by this operation is reported.
            Engine::fault.clear();
            Engine::scriptcall = true;
            // Void operations have no result to hold, so the branch is chosen at compile time.
            if constexpr (std::is_void<decltype(operation())>::value)
            {
                operation();
                RaiseFault(S);
            }
            else
            {
                const auto result = operation();
                // On a fault this call jumps, and the result computed above is never returned.
                RaiseFault(S);
                return result;
            }
        }
    }

    // Resolves to the engine's three-argument Connect, with the loopback address and the header's
    // port and timeout.
    bool Interpreter::Connect() { return Engine::Connect("127.0.0.1", DefaultPort, DefaultTimeout); }

    void Interpreter::Pop(lua_State* S, const int count) { Scripted(S, [&] { Engine::Pop(count); }); }

    void Interpreter::PushValue(lua_State* S, const int index) { Scripted(S, [&] { Engine::PushValue(index); }); }

    void Interpreter::Remove(lua_State* S, const int index) { Scripted(S, [&] { Engine::Remove(index); }); }

    bool Interpreter::Invoke(lua_State* S, const int arguments, const int results, const int handler)
    {
        return Scripted(S, [&] { return Engine::Invoke(arguments, results, handler); });
    }

    const char* Interpreter::GetField(lua_State* S, const char* name, const int index)
    {
        // A null name becomes the empty literal so the engine never receives null; the pointer
        // returned is that same text.
        const char* const text = name ? name : "";
        Scripted(S, [&] { Engine::GetField(text, index); });
        return text;
    }

    const char* Interpreter::SetField(lua_State* S, const char* name, const int index)
    {
        const char* const text = name ? name : "";
        Scripted(S, [&] { Engine::SetField(text, index); });
        return text;
    }

    void Interpreter::SetTable(lua_State* S, const int index) { Scripted(S, [&] { Engine::SetTable(index); }); }

    void Interpreter::GetTable(lua_State* S, const int index) { Scripted(S, [&] { Engine::GetTable(index); }); }

    bool Interpreter::IsString(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::IsString(index); });
    }

    std::string Interpreter::ToString(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::ToString(index); });
    }

    bool Interpreter::IsObject(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::IsObject(index); });
    }

    Veltrane::Object* Interpreter::ToObject(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::ToObject(index); });
    }

    bool Interpreter::IsFunction(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::IsFunction(index); });
    }

    bool Interpreter::IsTable(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::IsTable(index); });
    }

    bool Interpreter::IsBool(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::IsBool(index); });
    }

    bool Interpreter::ToBool(lua_State* S, const int index)
    {
        return Scripted(S, [&] { return Engine::ToBool(index); });
    }
}
