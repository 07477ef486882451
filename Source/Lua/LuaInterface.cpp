#include "Lua/LuaInterface.h"

#include "Script/Interpreter.h"

namespace Veltrane
{
    void LuaInterface::Install() { Interpreter::RegisterInterface = tolua_luacommands_open; }
}
