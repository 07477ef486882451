/*
 * Makes directional lights that add themselves to the front of their world's directional-light
 * list. Each light keeps its place in that list, so that destruction or leaving the world removes
 * it directly. Copy and Instance both duplicate into a fresh light.
 */
#include "Entities/DirectionalLight.h"

#include "World/World.h"

namespace Veltrane
{
    DirectionalLight::DirectionalLight()
    {
        classid = DirectionalLightClass;
        // A light made while no world is current joins no list.
        if (!world) return;
        world->directionallights.push_front(this);
        directionallink = world->directionallights.begin();
    }

    DirectionalLight::~DirectionalLight()
    {
        if (world) world->directionallights.erase(directionallink);
    }

    void DirectionalLight::LeaveWorld()
    {
        if (world) world->directionallights.erase(directionallink);
        Light::LeaveWorld();
    }

    DirectionalLight* DirectionalLight::Create(Entity* parent)
    {
        DirectionalLight* const light = new DirectionalLight;
        if (parent) light->SetParent(parent, false);
        light->UpdateOctreeNode(false);
        return light;
    }

    Entity* DirectionalLight::Copy(const bool recursive) { return Duplicate(new DirectionalLight, recursive, 1); }

    Entity* DirectionalLight::Instance(const bool recursive)
    {
        return Duplicate(new DirectionalLight, recursive, 0);
    }

    std::string DirectionalLight::GetClassName() { return "DirectionalLight"; }
}
