#include "Components/ComponentBase.h"

#include "Components/Component.h"
#include "Components/ScriptProperties.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    namespace
    {
        // The live class that holds each class global: classes of one file name in two
        // folders would share it, and the first to die would take the other's away.
        std::map<std::string, ComponentBase*>& Owners()
        {
            static std::map<std::string, ComponentBase*>& owners = *new std::map<std::string, ComponentBase*>;
            return owners;
        }

        // How many class loads are running: a script that a load runs (the class file, a
        // guard on _G) may load further classes inside it.
        int loads = 0;
    }

    ComponentBase::~ComponentBase()
    {
        PrintDeleting("Deleting script ");
        // Out of the cache and free of its global's name before its cleanup runs: a
        // cleanup that loads the class again gets a new one.
        Uncache();
        const auto owner = Owners().find(classname);
        if (owner != Owners().end() && owner->second == this) Owners().erase(owner);
        if (HoldsGlobal() && Interpreter::L) Reset();
    }

    bool ComponentBase::HoldsGlobal() const { return globalstate != 0 && globalstate == Interpreter::generation; }

    std::string ComponentBase::GetClassName() { return "ComponentBase"; }

    Asset* ComponentBase::Copy() { return nullptr; }

    bool ComponentBase::Reload(const int)
    {
        const StackGuard guard;
        properties.clear();
        Stream* const stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        properties = ScriptProperties::Read(*stream);
        delete stream;
        classname = FileSystem::StripAll(path);

        // A class global of a start-up name or of another live class would replace that
        // table and, with its last instance, delete it. A class that is still loading
        // holds its name already: the same class loaded again from inside its own load
        // would otherwise share the global with it.
        const auto owner = Owners().find(classname);
        const bool taken = owner != Owners().end() && owner->second != this &&
                           (owner->second->HoldsGlobal() || owner->second->loading);
        if (taken || Interpreter::hiddenglobals.count(classname) != 0)
        {
            System::Print("Error: Script class name \"" + classname + "\" is already a global.");
            return false;
        }
        Owners()[classname] = this;
        loading = true;
        // A load inside another gives that one its `Script` back at the end, made or
        // failed, so that the enclosing file goes on filling its own table. The value is
        // read raw: the outermost load reads nothing and runs no guard on _G.
        const bool nested = loads > 0;
        lua_State* const L = Interpreter::L;
        int enclosing = 0;
        if (nested)
        {
            Interpreter::Room(2);
            lua_pushliteral(L, "Script");
            lua_rawget(L, LUA_GLOBALSINDEX);
            enclosing = lua_gettop(L);
        }
        ++loads;
        // An error in setting the class up fails the load, as a failed run of its file does.
        bool defined = false;
        Interpreter::Protect([&] {
            Interpreter::NewTable();
            Interpreter::SetGlobal("Script");
            if (!Interpreter::ExecuteFile(path)) return;
            Interpreter::GetGlobal("Script");
            Interpreter::SetGlobal(classname);
            defined = true;
            Interpreter::PushNull();
            Interpreter::SetGlobal("Script");
        });
        if (nested)
        {
            Interpreter::Room(2);
            lua_pushliteral(L, "Script");
            lua_pushvalue(L, enclosing);
            lua_rawset(L, LUA_GLOBALSINDEX);
        }
        --loads;
        loading = false;
        if (!defined)
        {
            const auto claimed = Owners().find(classname);
            if (claimed != Owners().end() && claimed->second == this) Owners().erase(claimed);
            return false;
        }
        globalstate = Interpreter::generation;
        return true;
    }

    // The class's destructor comes here, so each part runs protected: the global goes
    // even when the cleanup could not run, unless a script loaded the class anew on the
    // way and the global is the new class's.
    void ComponentBase::Reset()
    {
        bool replaced = false;
        Interpreter::Protect([this, &replaced] {
            // The class's own table first: the handler's look-up may run a script (a guard
            // on _G) that loads the class anew under the same global.
            Interpreter::GetGlobal(classname);
            if (!Interpreter::IsTable(-1)) Debug::Error("Script classname " + classname + " not found.");
            const int table = Interpreter::GetStackSize();
            Interpreter::GetGlobal("LuaErrorHandler");
            const int handler = Interpreter::GetStackSize();
            Interpreter::PushValue(table);
            Interpreter::SetGlobal("Script");
            Interpreter::GetField("Cleanup", table);
            if (Interpreter::IsFunction(-1))
            {
                Interpreter::PushValue(table);
                Interpreter::Invoke(1, 0, handler - Interpreter::GetStackSize() - 1);
            }
            // A script that ran here (the cleanup, or a guard on _G that heard `Script`
            // set) may have loaded the class anew, whose global it is now.
            Interpreter::GetGlobal(classname);
            replaced = lua_rawequal(Interpreter::L, -1, table) == 0;
        });
        if (!replaced)
        {
            Interpreter::Protect([this] {
                Interpreter::PushNull();
                Interpreter::SetGlobal(classname);
            });
        }
        globalstate = 0;
    }

    Component* ComponentBase::Instance()
    {
        const StackGuard guard;
        Component* const component = new Component(this);
        // A script that replaced "componenttable" leaves the instance without a table:
        // its calls then find nothing. So does an error in making it.
        Interpreter::Protect([this, component] { MakeInstanceTable(component); });
        AddHold();
        return component;
    }

    void ComponentBase::MakeInstanceTable(Component* component)
    {
        lua_State* const L = Interpreter::L;
        const std::string name = FileSystem::StripAll(path);
        lua_getglobal(L, "componenttable");
        const int table = lua_gettop(L);
        const bool stored = lua_istable(L, table);
        int instance = 0;
        if (stored)
        {
            component->Push(false);
            lua_newtable(L);
            lua_rawset(L, table);
            component->Push(false);
            lua_rawget(L, table);
            instance = lua_gettop(L);
            lua_pushstring(L, "component");
            component->Push(false);
            lua_rawset(L, instance);
        }

        lua_getglobal(L, name.c_str());
        if (!lua_istable(L, -1)) Debug::Error("Script classname " + name + " not found.");
        const int classtable = lua_gettop(L);
        if (stored)
        {
            lua_pushnil(L);
            while (lua_next(L, classtable))
            {
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, instance);
                lua_pop(L, 1);
            }
        }
    }
}
