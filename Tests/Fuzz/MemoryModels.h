#pragma once

#include <cstring>
#include <functional>

#include "Assets/Asset.h"
#include "Entities/Bone.h"
#include "Entities/Model.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "MemoryGraphics.h"

// The memory graphics driver with models, and what the model readers' fuzzers, corpus
// programs and benchmarks do with a model once it is read.
namespace VeltraneFuzz
{
    class MemoryModelDriver : public MemoryGraphicsDriver
    {
    public:
        MemoryModelDriver() { Veltrane::GraphicsDriver::SetCurrent(this); }
        Veltrane::Model* CreateModel() override { return new Veltrane::Model; }
    };

    // The one fatal error an entity file may end in; any other is a fault.
    struct InvalidClass
    {
    };

    inline void ThrowInvalidClass(char* message)
    {
        if (std::strncmp(message, "Invalid class id ", 17) == 0) throw InvalidClass();
    }

    inline void ForEachEntity(Veltrane::Entity* entity, const std::function<void(Veltrane::Entity*)>& step)
    {
        step(entity);
        for (int i = 0; i < entity->CountChildren(); ++i) ForEachEntity(entity->GetChild(i), step);
    }

    // Every surface of the tree skinned by the root's bones.
    inline void SkinAll(Veltrane::Entity* root)
    {
        ForEachEntity(root, [root](Veltrane::Entity* entity) {
            if (entity->GetClass() != Veltrane::Object::ModelClass) return;
            for (Veltrane::Surface* const surface : static_cast<Veltrane::Model*>(entity)->surfaces)
                surface->UpdateSkinning(root);
        });
    }

    // Poses the model, skins it, and does the same to a second instance of it.
    inline void Exercise(Veltrane::Model* model)
    {
        model->SetAnimationFrame(1.5, 0.5f);
        ForEachEntity(model, [](Veltrane::Entity* entity) {
            if (entity->GetClass() == Veltrane::Object::BoneClass) entity->Turn(0, 30, 0);
        });
        SkinAll(model);
        Veltrane::Entity* const instance = model->Instance(true);
        if (!instance) return;
        instance->ExtractAnimationSequence(0, 1, 3);
        instance->SetAnimationFrame(-2.25, 1, instance->CountAnimations() - 1);
        SkinAll(instance);
        instance->Release();
    }
}
