#pragma once

#include <vector>

#include "Foundation/Object.h"
#include "Math/AABB.h"
#include "Math/Mat4.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Edge;
    class Face;
    class GraphicsDriver;
    class Material;
    class PickInfo;
    class Surface;

    // A convex solid: corner positions, planar faces over them, the edges between faces,
    // the bounds of the corners, and the render surfaces built from the faces. Brushes
    // keep one as their geometry, cameras one as their view frustum.
    class ConvexHull : public Object
    {
    public:
        // Makes the hull's surfaces; not owned. The owner sets it before any is built.
        GraphicsDriver* driver = nullptr;
        AABB aabb;
        // Owned outright: destroying the hull deletes them whatever their counts.
        std::vector<Face*> faces;
        std::vector<Edge*> edges;
        std::vector<Vec3> vertices;
        // One vertex per corner and one line per drawable edge; one reference held.
        Surface* wireframesurface = nullptr;
        // Every visible face's surface appended; one reference held.
        Surface* solidsurface = nullptr;
        // One per material among the visible faces; one reference held on each.
        std::vector<Surface*> visiblesurfaces;

        ~ConvexHull() override;

        static ConvexHull* Create();
        static ConvexHull* Box(const float width, const float height, const float depth);
        static ConvexHull* Wedge(const float width, const float height, const float depth);
        // Null with fewer than 3 sides.
        static ConvexHull* Cylinder(const float width, const float height, const float depth, const int sides);
        static ConvexHull* Cone(const float width, const float height, const float depth, const int sides);
        // Null with fewer than 4 sides.
        static ConvexHull* Sphere(const float width, const float height, const float depth, const int sides);

        // True when the segment enters the solid through a face, which the pick names.
        // The radius and the first flag mean nothing to a hull; the second passes over
        // faces whose material casts no shadow.
        virtual bool Pick(const Vec3& start, const Vec3& end, PickInfo& pick, const float radius = 0,
                          const bool closest = false, const bool shadowcasters = false);
        virtual void ClearVisibleSurfaces();
        virtual void BuildVisibleSurfaces();
        virtual int FindVisibleSurfaceIndex(Material* material);
        virtual ConvexHull* Copy();
        virtual void Translate(const float x, const float y, const float z);
        virtual void Rotate(const float pitch, const float yaw, const float roll);
        virtual void Scale(const float x, const float y, const float z);
        virtual Face* GetFace(const int index);
        virtual int CountVertices();
        virtual int AddVertex(const float x, const float y, const float z);
        virtual Face* AddFace();
        virtual Edge* FindEdge(const int a, const int b);
        virtual void BuildAABB();
        virtual void BuildPlanes();
        virtual void Build();
        virtual int CountFaces();
        virtual void SetVertexPosition(const int index, const float x, const float y, const float z, const bool update);
        virtual bool IntersectsPoint(const Vec3& point);
        virtual bool IntersectsPoint(const Vec3& point, const float radius);
        virtual bool IntersectsPoint(const float x, const float y, const float z, const float radius);
        virtual bool IntersectsRay(const Vec3& start, const Vec3& end);
        virtual bool IntersectsAABB(const AABB& box);
        virtual bool ContainsAABB(const AABB& box);
        virtual bool IntersectsConvexHull(ConvexHull& other);
        virtual void SetVertex(const int index, const float x, const float y, const float z);
        virtual void SetVertex(const int index, const Vec3& position);
        virtual Vec3 GetVertexPosition(const int index);
        virtual void BuildSurfaces(const Mat4& mat);
        virtual void BuildTexCoords(const Mat4& mat);
        virtual void FixErrors();
        virtual void BuildEdges();

    private:
        bool HasVertex(const int index) const;
        // Planes, orientation and edges, as every builder ends.
        ConvexHull* Finish();
        Face* AddLoop(const std::vector<int>& corners, const int smoothgroups = 0);
        // The first face whose plane the segment crosses at a point inside every other
        // face plane, or null.
        Face* FindEntry(const Vec3& start, const Vec3& end, const bool shadowcasters, Vec3& point);
        // The two ring builders' corners: a ring of the sides at the bottom.
        static ConvexHull* Ring(const float width, const float height, const float depth, const int sides);
    };
}
