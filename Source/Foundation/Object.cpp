#include "Foundation/Object.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <unordered_map>

#include "Foundation/Debug.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"

namespace Veltrane
{
    std::vector<Object*> Object::Garbage;
    void (*Object::LuaPush)(Object*, bool) = nullptr;
    bool (*Object::LuaSetPersistence)(Object*, bool) = nullptr;

    namespace
    {
        std::map<int, Object::Factory>& Factories()
        {
            static std::map<int, Object::Factory> factories;
            return factories;
        }

        // The holds of objects whose count in the header is full (one material on more
        // than 65535 brush faces): exact, and paid for only by those objects. Never
        // destroyed, as objects may die while the process ends.
        std::unordered_map<const Object*, uint32_t>& ExtraHolds()
        {
            static auto* const extra = new std::unordered_map<const Object*, uint32_t>;
            return *extra;
        }
    }

    void Object::Destroy()
    {
        if (deleted) Debug::Error("Object already deleted.");
        Unbind();
        // Deleted outright while held past the header's range: the address may be reused.
        if (holds == MaxHolds) ExtraHolds().erase(this);
    }

    void Object::Unbind()
    {
        if (hooks)
        {
            // Hooks may not touch the table while it is walked; copy the delete hooks first.
            std::vector<Hook> functions;
            const auto range = hooks->equal_range(DeleteHook);
            for (auto it = range.first; it != range.second; ++it) functions.push_back(it->second);
            for (const Hook function : functions) function(this);
            delete hooks;
            hooks = nullptr;
        }
        if (persistent) SetPersistence(false);
    }

    int Object::GetClass() { return classid; }

    void Object::SetPersistence(const bool persistent)
    {
        if (this->persistent == persistent) return;
        this->persistent = persistent;
        if (LuaSetPersistence && !LuaSetPersistence(this, persistent)) Debug::Error("Object table not found.");
    }

    std::string Object::GetClassName() { return "Object"; }

    void Object::AddHook(const int id, Hook function)
    {
        if (!hooks) hooks = new HookTable;
        hooks->insert(hooks->upper_bound(id), HookTable::value_type(id, function));
    }

    void Object::RemoveHook(const int id, Hook function)
    {
        if (!hooks) return;
        const auto range = hooks->equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
        {
            if (it->second == function)
            {
                hooks->erase(it);
                break;
            }
        }
        if (hooks->empty())
        {
            delete hooks;
            hooks = nullptr;
        }
    }

    void Object::Push(const bool owned)
    {
        if (LuaPush) LuaPush(this, owned);
    }

    bool Object::UseAsPointer() { return true; }
    void Object::SetUserData(void* data) { userdata = data; }
    void* Object::GetUserData() { return userdata; }
    void Object::Print_() { System::Print("Object: " + GetAddress(this)); }
    std::string Object::Debug() { return "{}"; }
    std::string Object::ToString() { return GetAddress(this); }
    Stream* Object::Serialize(Stream* stream) { return stream; }

    int Object::Release()
    {
        if (refcount == 0) Debug::Error("Object reference count error.");
        --refcount;
        if (refcount == 0)
        {
            delete this;
            return 0;
        }
        return static_cast<int>(refcount);
    }

    int Object::AddRef()
    {
        if (refcount == 0) Debug::Error("Object reference count error.");
        return static_cast<int>(++refcount);
    }

    int Object::GetRefCount() { return static_cast<int>(refcount); }

    int Object::AddHold()
    {
        const int count = AddRef();
        AdoptHold();
        return count;
    }

    int Object::AdoptHold()
    {
        if (holds < MaxHolds) ++holds;
        else ++ExtraHolds()[this];
        return static_cast<int>(refcount);
    }

    int Object::ReleaseHold()
    {
        if (holds == MaxHolds)
        {
            const auto extra = ExtraHolds().find(this);
            if (extra == ExtraHolds().end()) --holds;
            else if (--extra->second == 0) ExtraHolds().erase(extra);
        }
        // With no hold counted there is none to give back, but the reference still goes.
        else if (holds > 0)
        {
            --holds;
        }
        return Release();
    }

    uint32_t Object::CountHolds() const
    {
        if (holds < MaxHolds) return holds;
        const auto extra = ExtraHolds().find(this);
        return holds + (extra == ExtraHolds().end() ? 0 : extra->second);
    }

    std::string Object::GetAddress(Object* object)
    {
        if (!object) return "0x00000000";
        // The whole 64-bit address, so that two live objects never print alike.
        char text[32];
        std::snprintf(text, sizeof(text), "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(object));
        return text;
    }

    void Object::Deserialize(Stream* stream)
    {
        stream->ReadInt();
        const int length = stream->ReadInt();
        // The length comes from the file: the sum is formed wide so that a huge one
        // leaves the cursor past the end instead of wrapping round to an earlier offset.
        const int64_t target = static_cast<int64_t>(stream->GetPos()) + length;
        stream->Seek(target > INT_MAX ? INT_MAX : static_cast<int>(target));
    }

    Object* Object::CreateAndDeserialize(Stream* stream)
    {
        const int id = stream->ReadInt();
        const auto found = Factories().find(id);
        if (id < PivotClass || id > CameraClass || found == Factories().end())
        {
            Debug::Error("Invalid class id " + std::to_string(id));
        }
        // A kind whose maker needs a driver that is not there makes nothing to read into.
        Object* const object = found->second();
        if (object) object->Deserialize(stream);
        return object;
    }

    void Object::RegisterFactory(const int classid, Factory factory) { Factories()[classid] = factory; }
}
