/*
 * Receives the navigation library's debug drawing and turns each triangle or quad batch into an
 * engine surface. begin drops any open batch, loads the material once and makes a triangle surface
 * only for kept kinds. The vertex calls add positions alone, dropping colour and texture
 * coordinates. end indexes a non-empty batch and appends it to surfaces, releasing an empty one.
 * Clear releases every kept surface, and the destructor also lets go of the material.
 */
#include "Navigation/NavMeshDebugger.h"

#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Math/Math.h"

namespace Veltrane
{
    NavMeshDebugger::NavMeshDebugger()
    {
        // Three draws in this order: a world's creation advances the random sequence by
        // three per drawer, which scripts can observe.
        color.x = Math::Rnd(0, 1);
        color.y = Math::Rnd(0, 1);
        color.z = Math::Rnd(0, 1);
        color.w = 0.5f;
    }

    NavMeshDebugger::~NavMeshDebugger()
    {
        // Qualified, so this class's Clear runs and not an override.
        NavMeshDebugger::Clear();
        if (surface) surface->Release();
        surface = nullptr;
        if (material) material->ReleaseHold();
        material = nullptr;
    }

    void NavMeshDebugger::depthMask(bool) {}

    void NavMeshDebugger::texture(bool) {}

    void NavMeshDebugger::begin(duDebugDrawPrimitives kind, float)
    {
        primitive = kind;
        // A batch left open by a begin without end is dropped.
        if (surface) surface->Release();
        surface = nullptr;
        // Without a graphics driver the drawer keeps nothing.
        if (!GraphicsDriver::GetCurrent()) return;
        // Held: the asset cache hands the same material to scripts.
        if (!materialloaded) material = Object::Adopted(Material::Load("Materials/Common/NavMesh.mat", 0));
        materialloaded = true;
        // Points and lines are never kept: they are not even made.
        if (!Kept()) return;
        surface = Surface::Create();
        if (!surface) return;
        surface->SetMaterial(material);
        surface->primitivetype = Surface::Triangles;
    }

    // Quads are kept too, split into triangles by IndexQuads.
    bool NavMeshDebugger::Kept() const { return primitive == DU_DRAW_TRIS || primitive == DU_DRAW_QUADS; }

    void NavMeshDebugger::vertex(const float* position, unsigned int color)
    {
        vertex(position[0], position[1], position[2], color);
    }

    void NavMeshDebugger::vertex(const float x, const float y, const float z, unsigned int)
    {
        // Outside a batch, or for points and lines, surface is null and the vertex is ignored.
        if (surface) surface->AddVertex(x, y, z);
    }

    void NavMeshDebugger::vertex(const float* position, unsigned int color, const float*)
    {
        vertex(position[0], position[1], position[2], color);
    }

    void NavMeshDebugger::vertex(const float x, const float y, const float z, unsigned int color, const float,
                                 const float)
    {
        vertex(x, y, z, color);
    }

    void NavMeshDebugger::end()
    {
        if (!surface) return;
        Surface* const batch = surface;
        surface = nullptr;
        // An empty batch is released here rather than kept.
        if (batch->CountVertices() == 0)
        {
            batch->Release();
            return;
        }
        surfaces.push_back(batch);
        // The index helpers work on the member surface, so the batch is put back for them, then
        // cleared so that later vertex calls outside a batch add nothing.
        surface = batch;
        if (primitive == DU_DRAW_TRIS)
            IndexTriangles();
        else
            IndexQuads();
        surface = nullptr;
    }

    void NavMeshDebugger::IndexTriangles()
    {
        // Every three vertices form one triangle; for 7 vertices, 2 triangles, with the seventh
        // left unused.
        const int count = surface->CountVertices() / 3;
        for (int t = 0; t < count; ++t)
        {
            const int triangle = surface->AddTriangle(3 * t, 3 * t + 1, 3 * t + 2);
            const Vec3 normal = surface->GetTriangleNormal(triangle);
            // Each corner takes the face normal, so corners shared by position are still shaded
            // flat.
            for (int corner = 0; corner < 3; ++corner) surface->SetVertexNormal(3 * t + corner, normal);
        }
    }

    void NavMeshDebugger::IndexQuads()
    {
        const int vertices = surface->CountVertices();
        System::Print(vertices);
        // Each four vertices become triangles (0,1,2) and (2,3,0); for 8 vertices, 4 triangles.
        for (int q = 0; q < vertices / 4; ++q)
        {
            surface->AddTriangle(4 * q, 4 * q + 1, 4 * q + 2);
            surface->AddTriangle(4 * q + 2, 4 * q + 3, 4 * q);
        }
    }

    void NavMeshDebugger::Clear()
    {
        for (Surface* const kept : surfaces) kept->Release();
        surfaces.clear();
    }
}
