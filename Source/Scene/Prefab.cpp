#include "Scene/Prefab.h"

#include "Entities/Entity.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Scene/PrefabBase.h"

namespace Veltrane
{
    namespace
    {
        Entity* Fail(const std::string& real)
        {
            System::Print("Error: Failed to load prefab \"" + real + "\".");
            return nullptr;
        }
    }

    Entity* Prefab::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        const std::string real = FileSystem::RealPath(path);
        const std::string key = String::Lower(real);
        if (PrefabBase::Reading(key)) return Fail(real);
        const bool managed = (flags & Asset::Unmanaged) == 0;
        if (managed)
        {
            bool other = false;
            if (PrefabBase* const cached = Asset::Cached<PrefabBase>(driver, key, other)) return cached->Instance();
            if (other) return Fail(real);
        }
        PrefabBase* const base = new PrefabBase;
        base->driver = driver;
        base->path = real;
        // A base without a prototype would only give null instances: CreateNew keeps none.
        if (base->Reload(flags))
        {
            if (managed && driver) driver->assetcache[key] = base;
            Entity* const instance = base->Instance();
            base->Release();
            if (instance)
            {
                Debug::Assert(base->GetRefCount() == 1, "Assert failed.");
                return instance;
            }
            return Fail(real);
        }
        base->path.clear();
        base->Release();
        return Fail(real);
    }

    Entity* Prefab::Load(Stream* stream, const int flags)
    {
        Prefab reader("", stream);
        return reader.Read(flags) ? reader.Root() : nullptr;
    }
}
