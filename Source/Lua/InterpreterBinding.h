#pragma once

#include <string>

#include "Script/Interpreter.h"

namespace VeltraneLua
{
    // The Lua table Interpreter offers a Connect without arguments, which the engine
    // class has no form for. The stack entries take the calling state, on which a bad
    // index or count raises a Lua error with the text of the engine's fatal error: a
    // game that passes one has made a script mistake. The names of `GetField` and
    // `SetField` stay Lua strings, so that a raised error leaves no C++ copy behind.
    class Interpreter : public Veltrane::Interpreter
    {
    public:
        using Veltrane::Interpreter::Connect;

        static const int DefaultPort = 7777;
        static const int DefaultTimeout = 5000;

        // A debugger on this machine, at the default port.
        static bool Connect();

        static void Pop(lua_State* S, const int count);
        static void PushValue(lua_State* S, const int index);
        static void Remove(lua_State* S, const int index);
        static bool Invoke(lua_State* S, const int arguments, const int results, const int handler);
        static const char* GetField(lua_State* S, const char* name, const int index);
        static const char* SetField(lua_State* S, const char* name, const int index);
        static void SetTable(lua_State* S, const int index);
        static void GetTable(lua_State* S, const int index);
        static bool IsString(lua_State* S, const int index);
        static std::string ToString(lua_State* S, const int index);
        static bool IsObject(lua_State* S, const int index);
        static Veltrane::Object* ToObject(lua_State* S, const int index);
        static bool IsFunction(lua_State* S, const int index);
        static bool IsTable(lua_State* S, const int index);
        static bool IsBool(lua_State* S, const int index);
        static bool ToBool(lua_State* S, const int index);
    };
}
