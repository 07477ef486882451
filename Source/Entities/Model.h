#pragma once

#include <list>
#include <string>
#include <vector>

#include "Entities/Entity.h"

namespace Veltrane
{
    class Material;
    class ModelFactory;
    class Stream;
    class Surface;
    class Texture;

    // The entity that draws triangle meshes: a list of counted surfaces, each one mesh
    // with one material. Instances share their source's surfaces; copies own new ones.
    class Model : public Entity
    {
    public:
        std::list<Model*>::iterator modellink;
        // The model file's shared prototype this model is an instance of, counted.
        ModelFactory* factory = nullptr;
        std::vector<Surface*> surfaces;

        Model();
        ~Model() override;

        // Made by the current graphics driver's model kind; null without a driver.
        static Model* Create(Entity* parent = nullptr);
        static Model* Box(Entity* parent = nullptr);
        static Model* Box(const float size, Entity* parent = nullptr);
        static Model* Box(const float width, const float height, const float depth, Entity* parent = nullptr);
        static Model* Cone(const int sides = 16, Entity* parent = nullptr);
        static Model* Cylinder(const int sides = 16, Entity* parent = nullptr);
        static Model* Sphere(const int segments = 16, Entity* parent = nullptr);
        // A new instance of the model file's prototype, read once per path and driver
        // unless the flags hold Asset::Unmanaged; null, with a failure line, when the
        // file cannot be read as a model.
        static Model* Load(const std::string& path, const int flags = 0);
        // A model file read from the stream's position on, outside every cache.
        static Model* Load(Stream* stream, const int flags = 0);

        Surface* AddSurface();
        virtual void FlipNormals();
        virtual int CountSurfaces();
        virtual Surface* GetSurface(const int index);
        using Entity::CopyTo;
        virtual void CopyTo(Model* target, const int mode);
        virtual Surface* FindSurface(Material* material, Texture* lightmap = nullptr);
        virtual void TranslateSurfaces(const float x, const float y, const float z);
        virtual void RotateSurfaces(const float pitch, const float yaw, const float roll);
        virtual void ScaleSurfaces(const float x, const float y, const float z);
        // A static mesh of every surface as the entity's shape.
        virtual void BuildShape();
        using Entity::BuildShape;

        std::string GetClassName() override;
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        void Collapse(Model* target) override;
        bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius = 0, const bool closest = false,
                  const bool recursive = false, const int collisiontype = 0) override;
        // Every surface takes the material; an instance's surfaces are its source's too.
        void SetMaterial(Material* material, const bool recursive = false) override;
        void UpdateAABB(const int flags) override;
        Stream* Serialize(Stream* stream) override;
        void Deserialize(Stream* stream) override;
        void LeaveWorld() override;

    private:
        Entity* Duplicate(const int mode, const bool recursive);
        // The surfaces' boxes changed: the model's boxes and placement follow.
        void SurfacesMoved();
        // The box, counts and placement every primitive ends with.
        void FinishPrimitive();
    };
}
