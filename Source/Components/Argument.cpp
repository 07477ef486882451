#include "Components/Argument.h"

#include "Components/Component.h"
#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"

namespace Veltrane
{
    Argument::Argument(Component* component, const std::string& name)
        : component(component), name(name), life(component ? component->Life() : std::weak_ptr<const bool>())
    {
    }

    bool Argument::PushResult()
    {
        const int height = Interpreter::GetStackSize();
        const auto nil = [height] {
            Interpreter::SetStackSize(height);
            Interpreter::PushNull();
            return false;
        };
        if (!component || life.expired() || component->Released()) return nil();
        // The function may release the component: it stays until the call is over.
        const Keepable::Keep keep(component);
        lua_State* const L = Interpreter::L;
        if (!lua_checkstack(L, 8)) Debug::Error("Stack size error.");
        Interpreter::PushName(Interpreter::Name::LuaErrorHandler);
        lua_rawget(L, LUA_GLOBALSINDEX);
        const int handler = lua_gettop(L);
        bool instance = false;
        if (!component->PushMethod(name, handler, &instance))
        {
            // A component without an instance table has no function to warn about.
            if (instance) System::Print("Warning: Componentis missing function \"" + name + "\".");
            return nil();
        }
        Interpreter::Invoke(1, 1, handler - lua_gettop(L) - 1);
        while (Interpreter::GetStackSize() != height + 1) Interpreter::Remove(-2);
        return true;
    }
}
