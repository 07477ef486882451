#include "Entities/PointLight.h"

#include "Foundation/Debug.h"
#include "Graphics/GraphicsDriver.h"

namespace Veltrane
{
    PointLight::PointLight()
    {
        classid = PointLightClass;
        lightcount = 1;
    }

    PointLight* PointLight::Create(Entity* parent)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        Debug::Assert(graphics != nullptr, "Assert failed.");
        PointLight* const light = graphics->CreatePointLight();
        light->UpdateAABB(LocalAABB);
        light->UpdateAABB(GlobalAABB);
        light->UpdateOctreeNode(false);
        if (parent) light->SetParent(parent, true);
        // Lit entities keep their lists until they move: a light made during play must
        // enter the lists of what its range holds itself.
        light->UpdateLighting();
        return light;
    }

    Entity* PointLight::Copy(const bool recursive) { return Duplicate(new PointLight, recursive, 1); }

    Entity* PointLight::Instance(const bool recursive) { return Duplicate(new PointLight, recursive, 0); }

    std::string PointLight::GetClassName() { return "PointLight"; }

    void PointLight::UpdateAABB(const int flags) { UpdateRangeBox(flags); }
}
