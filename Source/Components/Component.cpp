/*
 * Binds an engine component to its Lua instance table, which "componenttable" holds under the
 * component's userdata. Load makes an instance of a script class, loading and caching the class
 * with the current graphics driver when needed. Every function call goes through Call: it keeps
 * the component, pushes the error handler, finds the function and self through PushMethod, pushes
 * the arguments and calls only if the component still Stands. The setters write instance fields
 * through Set, and CopyProperties moves declared properties between instances. A shared life flag,
 * reset on death, retirement or Leave, lets flowgraph arguments notice a component they hold
 * without a reference.
 */
#include "Components/Component.h"

#include "Components/ComponentBase.h"
#include "Components/Connection.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/ObjectLink.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Script/BoundObjects.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/StackGuard.h"

namespace Veltrane
{
    namespace
    {
        // The entity's hook ids that have a script function of the same meaning.
        constexpr int UpdatePhysicsHook = 4;
        constexpr int UpdateMatrixHook = 7;

        // The vectors that scene files give properties, a new one of the same value; null
        // for any other object.
        Object* CopyOfVector(Object* value)
        {
            // A fresh vector keeps two instances from sharing one mutable vector; CopyProperties
            // hands it to Lua as owned.
            if (auto* const v = dynamic_cast<Vec2*>(value)) return new Vec2(v->x, v->y);
            if (auto* const v = dynamic_cast<Vec3*>(value)) return new Vec3(v->x, v->y, v->z);
            if (auto* const v = dynamic_cast<Vec4*>(value)) return new Vec4(v->x, v->y, v->z, v->w);
            return nullptr;
        }
    }

    Component::Component(ComponentBase* base) : base(base) {}

    Component::~Component()
    {
        // Reset first, so that arguments asked during the teardown below already see the component
        // as gone.
        life.reset();
        while (!inputs.empty()) delete inputs.front();
        while (!outputs.empty()) delete outputs.front();
        if (base) base->ReleaseHold();
        base = nullptr;
    }

    void Component::Retire()
    {
        // Arguments give nil from now on, and the instance table leaves "componenttable" along
        // with its key.
        life.reset();
        ForgetInstance();
    }

    Component* Component::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        const std::string real = FileSystem::RealPath(path);
        const std::string key = String::Lower(real);
        // One failure line, used by all three failure paths below.
        const std::string failure = "Error: Failed to load component \"" + real + "\"";
        // The classes are cached with the graphics driver: without one nothing loads.
        if (!driver)
        {
            System::Print(failure);
            return nullptr;
        }
        bool other = false;
        // A cached class gives a new instance at once, without printing a loading line.
        if (ComponentBase* const cached = Asset::Cached<ComponentBase>(driver, key, other)) return cached->Instance();
        if (other)
        {
            System::Print(failure);
            return nullptr;
        }

        System::Print("Loading component \"" + real + "...\"");
        ComponentBase* const base = new ComponentBase;
        base->path = key;
        base->driver = driver;
        // With CreateNew, a class whose Reload failed is still cached and instanced.
        if (base->Reload(flags) || (flags & Asset::CreateNew) != 0)
        {
            base->Cache(driver, key);
            Component* const instance = base->Instance();
            Debug::Assert(instance->GetRefCount() == 1, "Component ref count does not equal 1.");
            // Gives up the reference from new; from here the class lives on the instance's hold.
            base->Release();
            return instance;
        }
        System::Print(failure);
        // Cleared as in Asset::Load, so the failed class prints no deleting line.
        base->path.clear();
        base->Release();
        return nullptr;
    }

    std::string Component::GetClassName() { return "Component"; }

    void Component::Leave()
    {
        // Call refuses a component that has left, and resetting life makes its flowgraph arguments
        // give nil as well.
        left = true;
        life.reset();
    }

    std::weak_ptr<const bool> Component::Life() const { return life; }

    // Raw reads alone: no metamethod of the globals or of "componenttable" runs here.
    bool Component::PushInstance()
    {
        lua_State* const L = Interpreter::L;
        Interpreter::PushName(Interpreter::Name::componenttable);
        lua_rawget(L, LUA_GLOBALSINDEX);
        // Only "componenttable" stays pushed here; the caller's stack restore removes it.
        if (!lua_istable(L, -1)) return false;
        // The component's userdata is the key of its instance table.
        Push(false);
        lua_rawget(L, -2);
        return lua_istable(L, -1);
    }

    // Destructors come here: the work is protected.
    void Component::ForgetInstance()
    {
        // No state, no table: a component that outlives the interpreter makes none.
        lua_State* const L = Interpreter::L;
        if (!L) return;
        // Protected so that a Lua error from the non-raw global read can never leave a destructor.
        Interpreter::Protect([this, L] {
            lua_getglobal(L, "componenttable");
            if (!lua_istable(L, -1)) return;
            Push(false);
            lua_pushnil(L);
            // Setting the entry to nil removes it from the table.
            lua_rawset(L, -3);
        });
    }

    // An entity asks this while it takes the component on: an error in the lookup
    // answers no and leaves the entity whole.
    bool Component::ContainsFunction(const std::string& name)
    {
        // The guard restores the stack however far the protected look-up got, and an error there
        // leaves found false.
        const StackGuard guard;
        bool found = false;
        Interpreter::Protect([&] {
            if (!PushInstance()) return;
            Interpreter::GetField(name, -1);
            found = Interpreter::IsFunction(-1);
        });
        return found;
    }

    int Component::PushHandler()
    {
        lua_State* const L = Interpreter::L;
        // The handler, function, self and a few arguments need free slots; a stack that cannot
        // grow by 8 is a fatal error.
        if (!BoundObjects::HasRoom(L, 8)) Debug::Error("Stack size error.");
        Interpreter::PushName(Interpreter::Name::LuaErrorHandler);
        lua_rawget(L, LUA_GLOBALSINDEX);
        // The absolute slot, from which each caller computes the relative handler index that
        // Invoke needs.
        return lua_gettop(L);
    }

    bool Component::PushMethod(const std::string& name, const int handler, bool* instance, Object** watched)
    {
        lua_State* const L = Interpreter::L;
        {
            const Interpreter::CollectorPause pause;
            const bool found = PushInstance();
            if (instance) *instance = found;
            if (!found) return false;
            // The name goes in twice: rawget consumes one copy, the other stays as the key for an
            // __index look-up. Stack: table, instance, name, value.
            lua_pushlstring(L, name.data(), name.size());
            lua_pushvalue(L, -1);
            lua_rawget(L, -3);
        }
        // Only an instance that a script gave a metatable has more to look in; the
        // look-up then runs protected, and its error is the call's failure. Its script
        // may end the object that the call is about to pass.
        if (lua_isnil(L, -1) && lua_getmetatable(L, -3))
        {
            // Drops the nil and the metatable and duplicates the name, so the instance is again
            // three slots below the top for IndexProtected.
            lua_pop(L, 2);
            lua_pushvalue(L, -1);
            const ObjectLink link(watched ? *watched : nullptr);
            if (!Interpreter::IndexProtected(-3, handler)) return false;
            // The link goes null when the object ended during the __index script; the watched slot
            // then tells the argument pusher to push nothing.
            if (watched && !static_cast<Object*>(link)) *watched = nullptr;
        }
        if (!lua_isfunction(L, -1)) return false;
        // Whichever path was taken, the stack now ends in function, self.
        lua_pushvalue(L, -3);
        return true;
    }

    // The call itself goes through Invoke from here, so that a traceback shows the
    // engine's call right below the script's function.
    bool Component::Call(const std::string& name, int (*arguments)(const void*), const void* context, bool* ran,
        Object** watched)
    {
        // Cleared first, so an early false also reports that no call ran.
        if (ran) *ran = false;
        if (Released() || left) return false;
        const Keep keep(this);
        const StackGuard guard;
        lua_State* const L = Interpreter::L;
        const unsigned int calls = Interpreter::calls;
        const int handler = PushHandler();
        if (!PushMethod(name, handler, nullptr, watched)) return false;
        int count = 0;
        {
            const Interpreter::CollectorPause pause;
            count = arguments(context);
        }
        // Stands is checked again only when a script ran since the snapshot; the call is then
        // skipped and ran stays false.
        if (Interpreter::calls != calls && !Stands()) return false;
        // Arguments plus self, no results; for example handler at 4 and top 8 after two arguments
        // gives 4 - 8 - 1 = -5, which is slot 4.
        const bool ok = Interpreter::Invoke(count + 1, 0, handler - lua_gettop(L) - 1);
        if (ran) *ran = ok;
        // True even when the Lua call raised an error; only ran tells that apart.
        return true;
    }

    bool Component::CallFunction(const std::string& name, Object* extra)
    {
        // Captured by reference, so if PushMethod nulls extra through &extra, the call goes ahead
        // with self alone.
        return Call(name, [&extra] {
            if (!extra) return 0;
            Interpreter::PushObject(extra);
            return 1;
        }, nullptr, &extra);
    }

    bool Component::CallFunctionWith(const std::string& name, const int slot)
    {
        return Call(name, [slot] {
            Interpreter::PushValue(slot);
            return 1;
        });
    }

    bool Component::CallFunction(const int hookid, Object* extra)
    {
        // Only these two hook ids have a script function; any other id calls nothing and gives
        // false.
        if (hookid == UpdateMatrixHook) return CallFunction("UpdateMatrix", extra);
        if (hookid == UpdatePhysicsHook) return CallFunction("UpdatePhysics", extra);
        return false;
    }

    bool Component::CallFunction(const std::string& name, const int a, const int b)
    {
        return Call(name, [a, b] {
            Interpreter::PushInt(a);
            Interpreter::PushInt(b);
            return 2;
        });
    }

    bool Component::CallFunction(const std::string& name, Object* entity, const Vec3& position, const Vec3& normal,
                                 const float speed)
    {
        return Call(name, [&] {
            Interpreter::PushObject(entity);
            Interpreter::PushVec3(position);
            Interpreter::PushVec3(normal);
            Interpreter::PushFloat(speed);
            return 4;
        }, nullptr, &entity);
    }

    void Component::Set(const std::string& name, void (*value)(const void*), const void* context)
    {
        const StackGuard guard;
        const Interpreter::CollectorPause pause;
        if (!PushInstance()) return;
        Interpreter::PushString(name);
        value(context);
        Interpreter::SetTable(-3);
    }

    void Component::SetObject(const std::string& name, Object* object, const bool owned)
    {
        Set(name, [object, owned] {
            if (object)
                object->Push(owned);
            else
                Interpreter::PushNull();
        });
    }

    void Component::SetObject(const std::string& name, const Object& value)
    {
        Set(name, [&value] {
            Object* const copy = new Object(value);
            // The copy starts fresh under Lua's ownership, with one reference and no persistent or
            // deleted flag taken from the caller's object.
            copy->refcount = 1;
            copy->persistent = copy->deleted = false;
            copy->Push(true);
        });
    }

    void Component::SetString(const std::string& name, const std::string& value)
    {
        Set(name, [&value] { Interpreter::PushString(value); });
    }

    void Component::SetFloat(const std::string& name, const float value)
    {
        Set(name, [value] { Interpreter::PushFloat(value); });
    }

    void Component::SetInt(const std::string& name, const int value)
    {
        Set(name, [value] { Interpreter::PushInt(value); });
    }

    void Component::SetBool(const std::string& name, const bool value)
    {
        Set(name, [value] { Interpreter::PushBool(value); });
    }

    // Raw reads and writes of the two instance tables: no metamethod runs.
    void Component::CopyProperties(Component* source, const std::map<Object*, Object*>& renamed)
    {
        // A released instance on either side copies nothing.
        if (Released() || source->Released()) return;
        const StackGuard guard;
        const Interpreter::CollectorPause pause;
        Interpreter::Protect([&] {
            lua_State* const L = Interpreter::L;
            if (!source->PushInstance()) return;
            const int from = lua_gettop(L);
            if (!PushInstance()) return;
            const int to = lua_gettop(L);
            for (const auto& property : source->base->properties)
            {
                // Again pushed twice: rawget consumes one name on the source, the other stays as
                // the key for the rawset into the target.
                Interpreter::PushString(property.first);
                Interpreter::PushString(property.first);
                lua_rawget(L, from);
                Object* const object = BoundObjects::ToObject(L, -1);
                const auto name = object ? renamed.find(object) : renamed.end();
                // Vectors are copied only between different instances; an instance renaming its
                // own objects keeps its vectors.
                Object* const vector = object && source != this ? CopyOfVector(object) : nullptr;
                // Renaming wins over vector copying; any other value is written as the same Lua
                // value.
                if (name != renamed.end())
                {
                    lua_pop(L, 1);
                    Interpreter::PushObject(name->second);
                }
                else if (vector)
                {
                    lua_pop(L, 1);
                    vector->Push(true);
                }
                else if (source == this)
                {
                    // Nothing to rename or copy: the name and value are dropped and the instance's
                    // field is left as it is.
                    lua_pop(L, 2);
                    continue;
                }
                lua_rawset(L, to);
            }
        });
    }

    Connection* Component::AddOutput(const std::string& output, Component* target, const std::string& function)
    {
        // A null target makes no connection and gives null.
        if (!target) return nullptr;
        Connection* const connection = new Connection;
        connection->source = this;
        connection->target = target;
        connection->outputname = output;
        connection->functionname = function;
        outputs.push_back(connection);
        // Listed on both ends, so whichever component dies first deletes the connection.
        target->inputs.push_back(connection);
        return connection;
    }

    void Component::CallOutputs(const std::string& output)
    {
        // A connection's function may release this component: it lives until the walk
        // is over, which goes on to the other connections' targets.
        const Keep keep(this);
        // Indexed with the size read again on each pass, since a fired function may add outputs,
        // and a push_back would invalidate iterators.
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            if (outputs[i]->outputname == output) outputs[i]->Fire();
        }
    }
}
