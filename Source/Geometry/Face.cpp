/*
 * A hull face: a loop of hull corner indices, with indicemap giving each corner's position in the
 * loop or -1. The plane comes from the first three corners, and the face's own surface is a fan
 * over the loop. The hull's solid and visible surfaces hold the same vertices from the recorded
 * offsets, so EditVertex writes all three. Planar texture mapping projects each vertex onto axes
 * chosen by the dominant axis of the normal. Material and lightmap are held by hold counts and
 * released on destruction.
 */
#include "Geometry/Face.h"

#include <algorithm>

#include "Foundation/Debug.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/Texture.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Math/Triangle.h"

namespace Veltrane
{
    Face::~Face()
    {
        if (lightmap) lightmap->ReleaseHold();
        if (surface) surface->Release();
        if (material) material->ReleaseHold();
        PickInfo::Forget(this);
    }

    Texture* Face::GetLightmap() { return lightmap; }

    void Face::SetLightmap(Texture* texture)
    {
        SetHeld(lightmap, texture);
        if (surface) surface->SetLightmap(lightmap);
    }

    Surface* Face::VisibleSurface()
    {
        // An index of -1, as ClearVisibleSurfaces leaves it, or a stale index gives null.
        if (!hull || visiblesurfaceindex < 0 || visiblesurfaceindex >= static_cast<int>(hull->visiblesurfaces.size()))
            return nullptr;
        return hull->visiblesurfaces[visiblesurfaceindex];
    }

    template <class Edit> void Face::EditVertex(const int position, const Edit& edit)
    {
        // The same loop vertex is edited in every surface that holds it: with solidsurfaceoffset
        // 12, position 2 is vertex 14 of the solid surface.
        if (surface) edit(surface, position);
        if (hull && hull->solidsurface && solidsurfaceoffset >= 0) edit(hull->solidsurface, position + solidsurfaceoffset);
        if (Surface* const visiblesurface = VisibleSurface()) edit(visiblesurface, position + visiblesurfaceoffset);
    }

    Vec2 Face::GetVertexTexCoords(const int position, const int set)
    {
        return surface ? surface->GetVertexTexCoords(position, set) : Vec2(0, 0);
    }

    void Face::SetVertexTexCoords(const int position, const float u, const float v, const int set)
    {
        EditVertex(position, [&](Surface* target, const int vertex) { target->SetVertexTexCoords(vertex, u, v, set); });
    }

    void Face::SetVertexNormal(const int position, const float x, const float y, const float z)
    {
        EditVertex(position, [&](Surface* target, const int vertex) { target->SetVertexNormal(vertex, x, y, z); });
    }

    void Face::SetSelectionState(const bool state) { selected = state; }
    bool Face::GetSelectionState() { return selected; }
    bool Face::Hidden() { return !visible; }
    void Face::Hide() { visible = false; }
    void Face::Show() { visible = true; }
    void Face::SetSmoothGroups(const int groups) { smoothgroups = groups; }
    int Face::GetSmoothGroups() { return smoothgroups; }
    Material* Face::GetMaterial() { return material; }

    void Face::SetMaterial(Material* value)
    {
        // Setting the same material returns early, so its hold is not taken twice.
        if (value == material) return;
        if (material) material->ReleaseHold();
        material = value;
        if (material) material->AddHold();
        if (surface) surface->SetMaterial(material);
        // The per-material grouping no longer holds.
        if (hull) hull->ClearVisibleSurfaces();
    }

    Face* Face::Copy()
    {
        Face* const copy = new Face;
        copy->plane = plane;
        copy->indicemap = indicemap;
        copy->indices = indices;
        copy->mappingplanes[0] = mappingplanes[0];
        copy->mappingplanes[1] = mappingplanes[1];
        copy->mappingtranslation = mappingtranslation;
        copy->mappingscale = mappingscale;
        copy->mappingrotation = mappingrotation;
        // The copy still points at this face's hull until the caller repoints it.
        copy->hull = hull;
        copy->solidsurfaceoffset = solidsurfaceoffset;
        copy->smoothgroups = smoothgroups;
        copy->visible = visible;
        copy->SetMaterial(material);
        if (surface) copy->surface = surface->Copy();
        return copy;
    }

    int Face::CountIndices() { return static_cast<int>(indices.size()); }

    int Face::AddIndice(const int corner)
    {
        // Scene files reach this: a corner the hull does not have is not added.
        if (corner < 0 || corner >= static_cast<int>(indicemap.size())) return CountIndices();
        // A corner listed twice maps to its latest position. The return value is the new loop
        // length.
        indicemap[corner] = CountIndices();
        indices.push_back(corner);
        return CountIndices();
    }

    int Face::GetIndiceVertex(const int position)
    {
        return position >= 0 && position < CountIndices() ? indices[position] : -1;
    }

    int Face::ContainsVertex(const int corner)
    {
        // Gives the corner's position in the loop, or -1 when the face lacks it or the index is
        // out of range.
        return corner >= 0 && corner < static_cast<int>(indicemap.size()) ? indicemap[corner] : -1;
    }

    void Face::BuildPlane()
    {
        // Only the first three corners set the plane. Fewer than three give the all-zero plane.
        if (CountIndices() < 3)
            plane = Plane(0, 0, 0, 0);
        else
            plane = Plane(Triangle(hull->GetVertexPosition(indices[0]), hull->GetVertexPosition(indices[1]),
                                   hull->GetVertexPosition(indices[2])));
        if (!surface) return;
        const Vec3 normal = plane.GetNormal();
        // Every surface vertex gets the same flat normal.
        for (int vertex = 0; vertex < surface->CountVertices(); ++vertex) surface->SetVertexNormal(vertex, normal);
    }

    void Face::FixErrors()
    {
        for (int corner = 0; corner < hull->CountVertices(); ++corner)
        {
            if (ContainsVertex(corner) != -1) continue;
            // A corner off the face lying more than 0.001 in front means the plane points inward;
            // for a convex hull, one such corner is enough to decide.
            if (plane.DistanceToPoint(hull->GetVertexPosition(corner)) <= 0.001f) continue;
            Invert();
            return;
        }
    }

    void Face::Invert()
    {
        const int count = CountIndices();
        // Position p becomes count - 1 - p, so for 4 corners position 0 becomes 3 and 1 becomes 2.
        // This keeps the map in step with the reversed loop.
        for (const int corner : indices) indicemap[corner] = count - 1 - indicemap[corner];
        plane.Invert();
        std::reverse(indices.begin(), indices.end());
    }

    void Face::BuildSurface(const Mat4& mat)
    {
        Debug::Assert(hull && hull->driver, "Assert failed.");
        if (!surface) surface = hull->driver->CreateSurface();
        surface->Clear();
        const Vec3 normal = plane.GetNormal();
        for (int k = 0; k < CountIndices(); ++k)
        {
            const Vec3 corner = hull->GetVertexPosition(indices[k]);
            // Surface vertex k is loop position k, which SetVertexPosition and EditVertex rely on.
            surface->AddVertex(corner.x, corner.y, corner.z, normal.x, normal.y, normal.z);
            if (k < static_cast<int>(lightmapcoords.size()))
                surface->SetVertexTexCoords(k, lightmapcoords[k], 1);
            // A fan from corner 0: 5 corners give triangles (0,1,2), (0,2,3) and (0,3,4).
            if (k >= 2) surface->AddTriangle(0, k - 1, k);
        }
        surface->SetMaterial(material);
        // Clearing gave the lightmap up; the surface is what draws it.
        surface->SetLightmap(lightmap);
        BuildTexCoords(mat);
    }

    namespace
    {
        // The rows i and j of the projection basis, chosen by the dominant axis of the
        // world normal; ties go to z over x and y, and to y over x.
        void Basis(const Vec3& n, Vec3& i, Vec3& j)
        {
            const float x = Math::Abs(n.x), y = Math::Abs(n.y), z = Math::Abs(n.z);
            if (z >= x && z >= y)
            {
                // For the normal (0, 0.2, -0.9), z dominates and n.z < 0, so i = (-1, 0, 0) and j
                // = (0, 1, 0).
                i = Vec3(n.z > 0 ? 1.0f : -1.0f, 0, 0);
                j = Vec3(0, 1, 0);
            }
            else if (y >= x)
            {
                i = Vec3(n.y > 0 ? -1.0f : 1.0f, 0, 0);
                j = Vec3(0, 0, 1);
            }
            else
            {
                i = Vec3(0, 0, n.x > 0 ? -1.0f : 1.0f);
                j = Vec3(0, 1, 0);
            }
        }
    }

    void Face::BuildTexCoords(const Mat4& mat)
    {
        // The normal is taken from the plane transformed by mat.
        const Vec3 n = TFormPlane(plane, mat, IDENTITY).GetNormal();
        Vec3 i, j;
        Basis(n, i, j);
        const float rx = mappingrotation.x, ry = mappingrotation.y;
        // With no rotation and scale (1, 1), a +z normal gives uaxis (-1, 0, 0) and vaxis (0, -1,
        // 0). The point (2, 3, 0) with zero translation then maps to u = -2, v = -3.
        const Vec3 uaxis = -(i * Math::Cos(rx) + j * Math::Sin(rx)) / mappingscale.x;
        const Vec3 vaxis = (i * Math::Sin(ry) - j * Math::Cos(ry)) / mappingscale.y;
        mappingplanes[0] = Plane(uaxis.x, uaxis.y, uaxis.z, mappingtranslation.x);
        mappingplanes[1] = Plane(vaxis.x, vaxis.y, vaxis.z, mappingtranslation.y);
        // The mapping planes are stored even when there is no surface.
        if (!surface) return;
        Surface* const visiblesurface = VisibleSurface();
        for (int k = 0; k < surface->CountVertices(); ++k)
        {
            const Vec3 p = TFormPoint(surface->GetVertexPosition(k), mat, IDENTITY);
            const float u = p.Dot(uaxis) - mappingtranslation.x;
            const float v = p.Dot(vaxis) + mappingtranslation.y;
            // Only the face's own surface and its visible surface are written; the solid surface
            // keeps its coordinates. The binormal takes uaxis and the tangent vaxis.
            for (const auto& [target, vertex] : {std::make_pair(surface, k),
                                                 std::make_pair(visiblesurface, k + visiblesurfaceoffset)})
            {
                if (!target) continue;
                target->SetVertexTexCoords(vertex, u, v, 0);
                target->SetVertexBinormal(vertex, uaxis.x, uaxis.y, uaxis.z);
                target->SetVertexTangent(vertex, vaxis.x, vaxis.y, vaxis.z);
            }
        }
    }

    void Face::SetTextureMappingTranslation(const float x, const float y) { mappingtranslation = Vec2(x, y); }
    void Face::SetTextureMappingRotation(const float x, const float y) { mappingrotation = Vec2(x, y); }
    void Face::SetTextureMappingScale(const float x, const float y) { mappingscale = Vec2(x, y); }
    Vec2 Face::GetTextureMappingTranslation() { return mappingtranslation; }
    Vec2 Face::GetTextureMappingRotation() { return mappingrotation; }
    Vec2 Face::GetTextureMappingScale() { return mappingscale; }

    void Face::SetTextureMappingPlane(const Plane& value, const int index)
    {
        // Indices other than 0 and 1 are ignored; the getter returns the all-zero plane for them.
        if (index == 0 || index == 1) mappingplanes[index] = value;
    }

    Plane Face::GetTextureMappingPlane(const int index)
    {
        return index == 0 || index == 1 ? mappingplanes[index] : Plane(0, 0, 0, 0);
    }
}
