/*
 * Makes shapes through the current physics driver and reads shape files into them. The primitive
 * and surface builders forward to the driver through member pointers and return null without one.
 * Reload resets the shape, reads a ShapeFile and hands each record's hull or mesh to the back
 * end's Add methods before Finalize rebuilds the surfaces and bounds. Positions and
 * TriangleIndices turn a surface into the arrays those Add methods take. RegisterSurfacePicks
 * installs hooks, so surfaces can build and pick mesh shapes without depending on this layer.
 */
#include "Physics/Shape.h"

#include <algorithm>
#include <memory>

#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Math/Mat4.h"
#include "Math/Vec4.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/ShapeFile.h"

namespace Veltrane
{
    namespace
    {
        // Matches the nine-float signature of the four primitive creators, so one Build serves
        // them all.
        typedef Shape* (PhysicsDriver::*Factory)(float, float, float, float, float, float, float, float, float);
        // Matches the hull and mesh creators; ConvexDecomposition takes only the surface, so it is
        // called directly.
        typedef Shape* (PhysicsDriver::*SurfaceFactory)(Surface*, Shape*);

        Shape* Build(const Factory factory, const float x, const float y, const float z, const float pitch,
                     const float yaw, const float roll, const float width, const float height, const float depth)
        {
            PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
            if (!driver) return nullptr;
            return (driver->*factory)(x, y, z, pitch, yaw, roll, width, height, depth);
        }

        Shape* BuildFrom(const SurfaceFactory factory, Surface* surface)
        {
            PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
            if (!driver || !surface) return nullptr;
            // A null shape asks the driver for a new shape rather than adding to an existing one.
            return (driver->*factory)(surface, nullptr);
        }

        Object* SurfacePickShape(Surface* surface) { return Shape::PolyMesh(surface); }

        bool SurfacePick(Object* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius,
                         const bool closest)
        {
            // The object must be a Shape, as SurfacePickShape makes it; the cast is not checked.
            return static_cast<Shape*>(shape)->Pick(p0, p1, pick, radius, closest);
        }
    }

    Shape::~Shape() { ReleaseSurfaces(); }

    std::string Shape::GetClassName() { return "Shape"; }

    void Shape::ReleaseSurfaces()
    {
        if (surface) surface->Release();
        if (outlinesurface) outlinesurface->Release();
        // Nulling after release means a later call, such as the destructor after Reset, releases
        // nothing twice.
        surface = outlinesurface = nullptr;
    }

    void Shape::DebugDraw(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity)
    {
        if (outlinesurface && outlinesurface->batch) outlinesurface->batch->AddInstance(camera, matrix, color, entity);
    }

    void Shape::Reset()
    {
        type = NoType;
        ReleaseSurfaces();
    }

    Surface* Shape::GetSurface() { return surface; }

    // The flags are not used.
    bool Shape::Reload(const int)
    {
        // A shape that did not come from a file has no path, so it cannot reload and is left
        // untouched.
        if (path.empty()) return false;
        // The reset comes before the read, so a failed read leaves the shape empty with type
        // NoType.
        Reset();
        const int time = FileSystem::GetFileTime(path);
        const std::unique_ptr<Stream> stream(FileSystem::ReadFile(path));
        if (!stream)
        {
            Print("Error: Failed to read file \"" + path + "\".");
            return false;
        }
        // The file time is recorded only once the file has opened, and it is kept even if parsing
        // then fails.
        filetime = time;
        ShapeFile file;
        if (!file.Read(*stream))
        {
            Print(file.error);
            return false;
        }
        for (const ShapeFile::Record& record : file.records)
        {
            // type ends as the last record's type; a record of any other type sets type but adds
            // no collision.
            type = record.type;
            if (record.type == ConvexHullType) AddConvexHull(record.vertices);
            if (record.type == PolyMeshType) AddPolyMesh(record.vertices, record.indices);
        }
        // This runs even when the file has no records, so the surfaces and bounds always match the
        // collisions held.
        Finalize();
        return true;
    }

    Shape* Shape::Box(const float x, const float y, const float z, const float pitch, const float yaw,
                      const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeBox, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Cylinder(const float x, const float y, const float z, const float pitch, const float yaw,
                           const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeCylinder, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Cone(const float x, const float y, const float z, const float pitch, const float yaw,
                       const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeCone, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::Sphere(const float x, const float y, const float z, const float pitch, const float yaw,
                         const float roll, const float width, const float height, const float depth)
    {
        return Build(&PhysicsDriver::CreateShapeSphere, x, y, z, pitch, yaw, roll, width, height, depth);
    }

    Shape* Shape::ConvexHull(Surface* surface) { return BuildFrom(&PhysicsDriver::CreateShapeConvexHull, surface); }

    Shape* Shape::PolyMesh(Surface* surface) { return BuildFrom(&PhysicsDriver::CreateShapePolyMesh, surface); }

    Shape* Shape::ConvexDecomposition(Surface* surface)
    {
        PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
        if (!driver || !surface) return nullptr;
        return driver->CreateShapeConvexDecomposition(surface);
    }

    Shape* Shape::Load(const std::string& path, const int flags)
    {
        PhysicsDriver* const driver = PhysicsDriver::GetCurrent();
        Loader loader;
        loader.driver = driver;
        // The driver is captured by value; without one, create yields null and the loader has no
        // shape to fill.
        loader.create = [driver]() -> Asset* { return driver ? driver->CreateShape() : nullptr; };
        loader.loadingline = "Loading shape ";
        loader.failureline = "Error: Failed to load shape ";
        return Asset::Load<Shape>(path, flags, loader);
    }

    std::vector<Vec3> Shape::Positions(Surface* surface)
    {
        std::vector<Vec3> points;
        // The surface must not be null, here and in TriangleIndices.
        const int count = surface->CountVertices();
        points.reserve(count);
        for (int n = 0; n < count; ++n) points.push_back(surface->GetVertexPosition(n));
        return points;
    }

    std::vector<int> Shape::TriangleIndices(Surface* surface)
    {
        std::vector<int> indices;
        // A surface of any other primitive gives no indices, so a mesh built from it has no
        // triangles.
        if (surface->primitivetype != Surface::Triangles) return indices;
        const int count = surface->CountTriangles();
        const int vertices = surface->CountVertices();
        // This is an upper bound, since triangles skipped below make the list shorter.
        indices.reserve(static_cast<size_t>(count) * 3);
        for (int t = 0; t < count; ++t)
        {
            int corners[3];
            for (int c = 0; c < 3; ++c) corners[c] = surface->GetTriangleVertex(t, c);
            // An index past the vertices would reach beyond the arrays the mesh reads.
            if (std::max({corners[0], corners[1], corners[2]}) >= vertices) continue;
            // For example, with five vertices the triangle (0, 1, 5) is dropped because 5 >= 5.
            // Whole triangles are skipped, so the count stays a multiple of three.
            if (std::min({corners[0], corners[1], corners[2]}) < 0) continue;
            indices.insert(indices.end(), corners, corners + 3);
        }
        return indices;
    }

    void Shape::RegisterSurfacePicks()
    {
        // Surfaces cannot build or pick mesh shapes until this runs.
        Surface::PolyMeshBackend = SurfacePickShape;
        Surface::PickBackend = SurfacePick;
    }
}
