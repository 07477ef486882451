#include "Entities/SpotLight.h"

namespace Veltrane
{
    SpotLight::SpotLight()
    {
        classid = SpotLightClass;
        coneangles = Vec2(45, 35);
        range = 10;
        lightcount = 1;
    }

    SpotLight* SpotLight::Create(Entity* parent)
    {
        SpotLight* const light = new SpotLight;
        if (parent) light->SetParent(parent, false);
        // Lit entities keep their lists until they move: a light made during play must
        // reach what its range cube holds where it stands, without waiting for a move.
        light->UpdateAABB(LocalAABB | GlobalAABB);
        light->UpdateLighting();
        return light;
    }

    Entity* SpotLight::Copy(const bool recursive) { return Duplicate(new SpotLight, recursive, 1); }

    Entity* SpotLight::Instance(const bool recursive) { return Duplicate(new SpotLight, recursive, 0); }

    std::string SpotLight::GetClassName() { return "SpotLight"; }

    void SpotLight::UpdateAABB(const int flags) { UpdateRangeBox(flags); }

    void SpotLight::SetConeAngles(const float first, const float second) { coneangles = Vec2(first, second); }

    Vec2 SpotLight::GetConeAngles() { return coneangles; }
}
