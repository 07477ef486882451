#pragma once

#include <list>
#include <string>

#include "Entities/Entity.h"
#include "Math/AABB.h"

namespace Veltrane
{
    class Camera;
    class ConvexHull;
    class Face;
    class Surface;

    // A solid entity made of one convex polyhedron, as a level editor builds rooms and
    // blocks: the brush owns a hull and gives it surfaces, smoothed normals, texture
    // coordinates, boxes, picking and the editor's transforms.
    class Brush : public Entity
    {
    public:
        // Scratch values of BuildNormals, empty between calls.
        static std::list<Brush*> adjacentbrushes;
        static AABB adjacentbrushesaabb;

        ConvexHull* hull = nullptr;
        float smoothingangle = 45;

        Brush();
        ~Brush() override;

        static Brush* Create(Entity* parent = nullptr);
        static Brush* Box(const float width, const float height, const float depth, Entity* parent = nullptr);
        static Brush* Wedge(const float width, const float height, const float depth, Entity* parent = nullptr);
        static Brush* Cylinder(const float width, const float height, const float depth, const int sides,
                               Entity* parent = nullptr);
        static Brush* Cone(const float width, const float height, const float depth, const int sides,
                           Entity* parent = nullptr);
        static Brush* Sphere(const float width, const float height, const float depth, const int sides,
                             Entity* parent = nullptr);
        static void GetAdjacentBrushes(Entity* entity, Object* extra);

        virtual void BuildTexCoords();
        using Entity::CopyTo;
        virtual void CopyTo(Brush* target, const int mode);
        virtual Face* GetFace(const int index);
        virtual void Center();
        virtual void Fix();
        virtual void SetVertexPosition(const int index, const float x, const float y, const float z);
        virtual Vec3 GetVertexPosition(const int index);
        virtual int AddVertex(const float x, const float y, const float z);
        virtual Face* AddFace();
        virtual void Build();
        virtual int CountFaces();
        virtual void Scale(const float x, const float y, const float z);
        virtual void TranslateSurfaces(const float x, const float y, const float z);
        virtual void RotateSurfaces(const float pitch, const float yaw, const float roll);
        virtual void ScaleSurfaces(const float x, const float y, const float z);
        virtual void BuildNormals();
        // Brushes have no body while entities have none; the convex shape comes with physics.
        // The hull's corners as the body's convex shape; the entity's own shape stays.
        bool BuildShape(const bool, const bool) override;

        std::string GetClassName() override;
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        bool Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius = 0, const bool closest = false,
                  const bool recursive = false, const int collisiontype = 0) override;
        // Every face of the hull takes the material.
        void SetMaterial(Material* material, const bool recursive = false) override;
        void UpdateAABB(const int flags) override;
        // Outside the sorted pass the brush gathers its instances and runs the entity's
        // draw step; in it, it draws at once.
        void Draw(Camera* camera, const bool drawkids, const bool sortedpass) override;

    private:
        // The brush around a builder's hull, or null when the builder refused.
        static Brush* Build(ConvexHull* hull, const bool normals, const bool now, Entity* parent);
        // Moves every hull and surface vertex through the function, then the boxes follow.
        template <typename Change>
        void ChangeSurfaces(const Change& change);
        Vec3 SmoothedNormal(Face* face, const int corner, const double threshold);
        // The colour of the brush as the camera shows it, the selection mark included.
        Vec4 ColorFor(Camera* camera);
        // The projected corners for the editor's overlay, and the selected brush's entry
        // in the sorted pass.
        void MarkForEditor(Camera* camera, const bool sortedpass);
        void DrawGeometry(Camera* camera, const Vec4& color, const bool now);
        // Whether the face turns towards the camera, whose position and viewing axis
        // are given in this brush's space.
        bool Faces(Camera* camera, Face* face, const Vec3& eye, const Vec3& axis);
        void DrawSurface(Camera* camera, Surface* surface, const Vec4& color, const bool now);
    };
}
