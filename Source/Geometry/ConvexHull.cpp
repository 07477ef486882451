/*
 * Builds, edits and queries convex solids made of corner positions and planar face loops that
 * index those corners. A builder adds corners and loops, then Finish derives each face plane,
 * turns around any face that points inward, and pairs the sides of the loops into edges; the point
 * and segment queries rely on every plane pointing outward after that. BuildSurfaces and
 * BuildVisibleSurfaces append each face's own surface into a shared solid surface and into
 * per-material surfaces, and record where each face starts in them. SetVertexPosition uses those
 * starts to move the same corner in every surface. The driver must be set before any surface is
 * built.
 */
#include "Geometry/ConvexHull.h"

#include <map>

#include "Foundation/Debug.h"
#include "Geometry/Edge.h"
#include "Geometry/Face.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Math/Math.h"

namespace Veltrane
{
    namespace
    {
        // A point on a face plane may lie this far outside the others and still be on the solid.
        const float Margin = 0.0001f;

        // The box's corners, x varying first, then z, then y.
        Vec3 BoxCorner(const AABB& box, const int corner)
        {
            // Bit 1 picks the x side, bit 2 the z side and bit 4 the y side, so corner 5 is
            // (max.x, max.y, min.z) and corner 6 is (min.x, max.y, max.z).
            return Vec3((corner & 1) ? box.max.x : box.min.x, (corner & 4) ? box.max.y : box.min.y,
                        (corner & 2) ? box.max.z : box.min.z);
        }
    }

    ConvexHull::~ConvexHull()
    {
        if (wireframesurface) wireframesurface->Release();
        if (solidsurface) solidsurface->Release();
        // The visible surfaces are cleared while the faces still exist, because clearing also
        // resets fields on every face.
        ClearVisibleSurfaces();
        for (Face* const face : faces) delete face;
        for (Edge* const edge : edges) delete edge;
    }

    ConvexHull* ConvexHull::Create() { return new ConvexHull; }

    // Builders

    ConvexHull* ConvexHull::Finish()
    {
        // Build must come first because FixErrors tests corners against the face planes. Inverting
        // a face reverses its loop, so the edges are built again afterwards to follow the final
        // winding.
        Build();
        FixErrors();
        BuildEdges();
        return this;
    }

    // The loop only has to run around the face in order, in either direction, because Finish turns
    // any face that points inward.
    Face* ConvexHull::AddLoop(const std::vector<int>& corners, const int smoothgroups)
    {
        Face* const face = AddFace();
        for (const int corner : corners) face->AddIndice(corner);
        face->SetSmoothGroups(smoothgroups);
        return face;
    }

    ConvexHull* ConvexHull::Box(const float width, const float height, const float depth)
    {
        ConvexHull* const hull = Create();
        const float hw = width * 0.5f, hh = height * 0.5f, hd = depth * 0.5f;
        // Corners 0 to 3 form the bottom square and 4 to 7 the top one in the same order, so
        // corner k + 4 lies directly above corner k.
        for (const float y : {-hh, hh})
        {
            hull->AddVertex(-hw, y, -hd);
            hull->AddVertex(hw, y, -hd);
            hull->AddVertex(hw, y, hd);
            hull->AddVertex(-hw, y, hd);
        }
        for (const std::vector<int>& loop : std::vector<std::vector<int>>{
                 {3, 2, 1, 0}, {4, 5, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}, {0, 1, 5, 4}, {6, 7, 3, 2}})
            hull->AddLoop(loop);
        return hull->Finish();
    }

    ConvexHull* ConvexHull::Wedge(const float width, const float height, const float depth)
    {
        ConvexHull* const hull = Create();
        const float hw = width * 0.5f, hh = height * 0.5f, hd = depth * 0.5f;
        // The top has only two corners, 4 and 5, both on the -x side. The face {1, 2, 5, 4}
        // therefore slopes up from the +x bottom edge, and the two triangles close the ends at -z
        // and +z.
        hull->AddVertex(-hw, -hh, -hd);
        hull->AddVertex(hw, -hh, -hd);
        hull->AddVertex(hw, -hh, hd);
        hull->AddVertex(-hw, -hh, hd);
        hull->AddVertex(-hw, hh, -hd);
        hull->AddVertex(-hw, hh, hd);
        for (const std::vector<int>& loop :
             std::vector<std::vector<int>>{{3, 2, 1, 0}, {0, 3, 5, 4}, {1, 2, 5, 4}, {0, 1, 4}, {3, 5, 2}})
            hull->AddLoop(loop);
        return hull->Finish();
    }

    ConvexHull* ConvexHull::Ring(const float width, const float height, const float depth, const int sides)
    {
        ConvexHull* const hull = Create();
        for (int i = 0; i < sides; ++i)
        {
            // Corner i sits i / sides of a full turn around, in degrees, so 4 sides put corners at
            // 0, 90, 180 and 270. The hull comes back unfinished; Cylinder and Cone add the rest
            // and call Finish.
            const float a = static_cast<float>(i) / sides * 360;
            hull->AddVertex(Math::Cos(a) * width / 2, -height / 2, Math::Sin(a) * depth / 2);
        }
        return hull;
    }

    // A hull is refused when the surfaces built from it could not number their vertices or
    // indices: the solid surface has a vertex per corner of every face loop and three
    // indices per triangle of each loop's fan; the wireframe surface needs no more.

    ConvexHull* ConvexHull::Cylinder(const float width, const float height, const float depth, const int sides)
    {
        // Two caps of n corners and n quads.
        const int64_t n = sides;
        // Fewer than 3 sides returns before any hull is made. For 8 sides the counts are 6 * 8 =
        // 48 vertices and 3 * (12 + 16) = 84 indices.
        if (sides < 3 || !Surface::Countable(1, 2 * n + 4 * n, 3 * (2 * (n - 2) + 2 * n))) return nullptr;
        ConvexHull* const hull = Ring(width, height, depth, sides);
        for (int i = 0; i < sides; ++i)
        {
            // Top corner sides + i is added directly above bottom corner i, which the side quads
            // below depend on.
            const Vec3 bottom = hull->vertices[i];
            hull->AddVertex(bottom.x, height / 2, bottom.z);
        }
        std::vector<int> bottom, top;
        for (int i = 0; i < sides; ++i)
        {
            bottom.push_back(i);
            top.push_back(sides + i);
        }
        hull->AddLoop(bottom);
        hull->AddLoop(top);
        for (int i = 0; i < sides; ++i)
        {
            // The modulo closes the ring: with 8 sides, the last quad joins corners 7 and 0 to 15
            // and 8.
            const int next = (i + 1) % sides;
            hull->AddLoop({i, next, sides + next, sides + i}, 1);
        }
        return hull->Finish();
    }

    ConvexHull* ConvexHull::Cone(const float width, const float height, const float depth, const int sides)
    {
        // A base of n corners and n triangles.
        const int64_t n = sides;
        // For 8 sides the counts are 8 + 24 = 32 vertices and 3 * (6 + 8) = 42 indices.
        if (sides < 3 || !Surface::Countable(1, n + 3 * n, 3 * (n - 2 + n))) return nullptr;
        ConvexHull* const hull = Ring(width, height, depth, sides);
        // The apex is centred above the ring and takes index sides.
        const int apex = hull->AddVertex(0, height / 2, 0);
        std::vector<int> base;
        for (int i = 0; i < sides; ++i) base.push_back(i);
        hull->AddLoop(base);
        for (int i = 0; i < sides; ++i) hull->AddLoop({i, (i + 1) % sides, apex}, 1);
        return hull->Finish();
    }

    ConvexHull* ConvexHull::Sphere(const float width, const float height, const float depth, const int sides)
    {
        if (sides < 4) return nullptr;
        // m is the number of latitude steps from pole to pole. Sides 3 would give m = 1 and no
        // rings at all. For 8 sides, m = 4, the rings sit at 45, 90 and 135 degrees, and there are
        // 26 corners in all. Unlike Cylinder and Cone, the counts are passed per column, with n as
        // the first argument.
        const int n = sides, m = sides / 2;
        // Each of the n columns holds a triangle at either pole and m - 2 quads between.
        if (!Surface::Countable(n, 2 * 3 + 4 * (int64_t{m} - 2), 3 * (2 + 2 * (int64_t{m} - 2)))) return nullptr;
        ConvexHull* const hull = Create();
        // Corner 0 is the top pole. Ring r, for r from 1 to m - 1, starts at corner (r - 1) * n +
        // 1.
        hull->AddVertex(0, height / 2, 0);
        for (int ring = 1; ring < m; ++ring)
        {
            const float lat = static_cast<float>(ring) / m * 180;
            for (int i = 0; i < n; ++i)
            {
                const float lon = static_cast<float>(i) / n * 360;
                hull->AddVertex(Math::Sin(lat) * Math::Cos(lon) * width / 2, Math::Cos(lat) * height / 2,
                                Math::Sin(lat) * Math::Sin(lon) * depth / 2);
            }
        }
        // last is the first corner of the lowest ring, and the bottom pole comes after every ring:
        // with 8 sides, last = 17 and pole = 25.
        const int last = (m - 2) * n + 1, pole = hull->AddVertex(0, -height / 2, 0);
        for (int i = 0; i < n; ++i) hull->AddLoop({0, 1 + i, 1 + (i + 1) % n}, 1);
        for (int i = 0; i < n; ++i) hull->AddLoop({pole, last + i, last + (i + 1) % n}, 1);
        // Each band joins one ring to the ring below it, giving m - 2 bands: 8 sides give bands 0
        // and 1, with a = 1 and 9.
        for (int band = 0; band + 3 <= m; ++band)
        {
            const int a = band * n + 1, b = a + n;
            for (int i = 0; i < n; ++i)
            {
                const int next = (i + 1) % n;
                hull->AddLoop({a + i, a + next, b + next, b + i}, 1);
            }
        }
        return hull->Finish();
    }

    // Corners, faces and edges

    bool ConvexHull::HasVertex(const int index) const
    {
        return index >= 0 && index < static_cast<int>(vertices.size());
    }

    int ConvexHull::CountVertices() { return static_cast<int>(vertices.size()); }
    int ConvexHull::CountFaces() { return static_cast<int>(faces.size()); }

    // Every face's indicemap grows with the corner list, so each map keeps one slot per corner; -1
    // means the face does not use that corner.
    int ConvexHull::AddVertex(const float x, const float y, const float z)
    {
        vertices.push_back(Vec3(x, y, z));
        for (Face* const face : faces) face->indicemap.push_back(-1);
        return CountVertices() - 1;
    }

    Face* ConvexHull::AddFace()
    {
        Face* const face = new Face;
        face->hull = this;
        // A new face starts with a slot per existing corner, all unused.
        face->indicemap.assign(vertices.size(), -1);
        faces.push_back(face);
        return face;
    }

    Face* ConvexHull::GetFace(const int index)
    {
        if (index < 0 || index >= CountFaces()) Debug::Error("Face index out of range.");
        return faces[index];
    }

    // Either direction matches, so the side a-b of one face finds the edge its neighbour stored as
    // b-a. The search is linear in the number of edges.
    Edge* ConvexHull::FindEdge(const int a, const int b)
    {
        for (Edge* const edge : edges)
            if ((edge->vertex0 == a && edge->vertex1 == b) || (edge->vertex0 == b && edge->vertex1 == a)) return edge;
        return nullptr;
    }

    void ConvexHull::SetVertex(const int index, const float x, const float y, const float z)
    {
        // Out-of-range indices are ignored. Only the corner list changes; surfaces and planes are
        // left as they are.
        if (HasVertex(index)) vertices[index] = Vec3(x, y, z);
    }

    void ConvexHull::SetVertex(const int index, const Vec3& position) { SetVertex(index, position.x, position.y, position.z); }

    // Out-of-range indices give the origin.
    Vec3 ConvexHull::GetVertexPosition(const int index) { return HasVertex(index) ? vertices[index] : Vec3(0, 0, 0); }

    void ConvexHull::SetVertexPosition(const int index, const float x, const float y, const float z, const bool update)
    {
        if (!HasVertex(index)) return;
        vertices[index] = Vec3(x, y, z);
        // A wireframe vertex index equals the corner index, because BuildSurfaces adds one
        // wireframe vertex per corner, in order.
        if (wireframesurface && index < wireframesurface->CountVertices())
            wireframesurface->SetVertexPosition(index, x, y, z);
        // With update false, only the corner list and the wireframe change.
        if (!update) return;
        if (solidsurface)
        {
            for (Face* const face : faces)
            {
                // A face's vertices sit in the solid surface in loop order from its offset, so
                // loop position plus offset finds this corner. Hidden faces keep offset -1.
                const int position = face->ContainsVertex(index);
                if (face->visible && position >= 0 && face->solidsurfaceoffset >= 0)
                    solidsurface->SetVertexPosition(position + face->solidsurfaceoffset, x, y, z);
            }
        }
        for (Face* const face : faces)
        {
            // Vertex k of a face's own surface is loop position k, as BuildSurface adds them. The
            // face's visible surface holds the same vertices from visiblesurfaceoffset.
            const int position = face->ContainsVertex(index);
            if (position < 0 || !face->surface) continue;
            face->surface->SetVertexPosition(position, x, y, z);
            if (face->visiblesurfaceindex >= 0 && face->visiblesurfaceindex < static_cast<int>(visiblesurfaces.size()))
                visiblesurfaces[face->visiblesurfaceindex]->SetVertexPosition(position + face->visiblesurfaceoffset, x, y, z);
        }
    }

    void ConvexHull::Translate(const float x, const float y, const float z)
    {
        // Only the corner list and the bounds move here.
        const Vec3 offset(x, y, z);
        for (Vec3& vertex : vertices) vertex += offset;
        aabb.min += offset;
        aabb.max += offset;
        aabb.center += offset;
    }

    void ConvexHull::Rotate(const float, const float, const float) {}

    void ConvexHull::Scale(const float x, const float y, const float z)
    {
        // Scaling is about the bounds' centre: with centre (1, 0, 0), corner (3, 0, 0) and x = 2,
        // the corner goes to (3 - 1) * 2 + 1 = 5. The surfaces follow through update = true, but
        // the bounds are not rebuilt here.
        const Vec3 c = aabb.center;
        for (int i = 0; i < CountVertices(); ++i)
        {
            const Vec3 v = vertices[i];
            SetVertexPosition(i, (v.x - c.x) * x + c.x, (v.y - c.y) * y + c.y, (v.z - c.z) * z + c.z, true);
        }
    }

    // Building

    void ConvexHull::Build()
    {
        // Edges are built here only if none exist; Finish rebuilds them after FixErrors anyway.
        if (edges.empty()) BuildEdges();
        BuildPlanes();
        BuildAABB();
    }

    void ConvexHull::BuildEdges()
    {
        // On a box, 6 loops of 4 give 24 sides, and their pairing leaves 12 edges.
        for (Edge* const edge : edges) delete edge;
        edges.clear();
        for (Face* const face : faces)
        {
            const int count = face->CountIndices();
            if (count < 2) continue;
            for (int k = 0; k < count; ++k)
            {
                // The modulo closes the loop: the last corner pairs with the first.
                const int a = face->indices[k], b = face->indices[(k + 1) % count];
                if (Edge* const edge = FindEdge(a, b))
                {
                    // A side already stored by an earlier face makes this face the edge's second
                    // face. A third face using the same pair would replace it.
                    edge->face1 = face;
                    continue;
                }
                Edge* const edge = new Edge;
                edge->vertex0 = a;
                edge->vertex1 = b;
                edge->face0 = face;
                edges.push_back(edge);
            }
        }
    }

    void ConvexHull::BuildPlanes()
    {
        for (Face* const face : faces) face->BuildPlane();
    }

    void ConvexHull::FixErrors()
    {
        for (Face* const face : faces) face->FixErrors();
    }

    void ConvexHull::BuildAABB()
    {
        for (int i = 0; i < CountVertices(); ++i)
        {
            // The first corner seeds both bounds. With no corners, min and max keep their earlier
            // values.
            aabb.min = i == 0 ? vertices[i] : Math::Min(aabb.min, vertices[i]);
            aabb.max = i == 0 ? vertices[i] : Math::Max(aabb.max, vertices[i]);
        }
        aabb.Update();
    }

    void ConvexHull::BuildSurfaces(const Mat4& mat)
    {
        Debug::Assert(driver != nullptr, "Assert failed.");
        for (Face* const face : faces)
        {
            // Reset first, so a face that stays hidden keeps -1 and SetVertexPosition and
            // EditVertex skip the solid surface for it.
            face->solidsurfaceoffset = -1;
            // A face that already has a surface only gets its texture coordinates again. A face
            // without one gets a new surface built from its loop.
            if (face->surface)
                face->BuildTexCoords(mat);
            else
                face->BuildSurface(mat);
        }
        if (!wireframesurface) wireframesurface = driver->CreateSurface();
        if (!solidsurface) solidsurface = driver->CreateSurface();
        wireframesurface->primitivetype = Surface::Lines;
        // Both shared surfaces are emptied and refilled on every call.
        wireframesurface->Clear();
        solidsurface->Clear();
        for (const Vec3& corner : vertices) wireframesurface->AddVertex(corner.x, corner.y, corner.z);
        for (Edge* const edge : edges)
        {
            // An edge is drawn when either of its faces is visible; face1 may be null.
            if (!edge->face0->visible && !(edge->face1 && edge->face1->visible)) continue;
            wireframesurface->AddIndice(edge->vertex0);
            wireframesurface->AddIndice(edge->vertex1);
        }
        for (Face* const face : faces)
        {
            if (!face->visible) continue;
            // The offset is read before appending, so it is the face's first vertex: two quads
            // already added give offset 8.
            face->solidsurfaceoffset = solidsurface->CountVertices();
            face->surface->Add(solidsurface, IDENTITY);
        }
    }

    void ConvexHull::BuildTexCoords(const Mat4& mat)
    {
        for (Face* const face : faces) face->BuildTexCoords(mat);
    }

    void ConvexHull::ClearVisibleSurfaces()
    {
        for (Surface* const surface : visiblesurfaces) surface->Release();
        visiblesurfaces.clear();
        for (Face* const face : faces)
        {
            // With -1, Face::VisibleSurface returns null, so edits stop reaching the released
            // surfaces.
            face->visiblesurfaceindex = -1;
            face->visiblesurfaceoffset = -1;
        }
    }

    int ConvexHull::FindVisibleSurfaceIndex(Material* material)
    {
        // Surfaces are matched by material pointer with a linear search, so faces without a
        // material share one surface.
        for (size_t k = 0; k < visiblesurfaces.size(); ++k)
            if (visiblesurfaces[k]->GetMaterial() == material) return static_cast<int>(k);
        return -1;
    }

    void ConvexHull::BuildVisibleSurfaces()
    {
        ClearVisibleSurfaces();
        for (Face* const face : faces)
        {
            // Faces need their own surface from BuildSurfaces to be grouped; those without one are
            // skipped.
            if (!face->visible || !face->surface) continue;
            int k = FindVisibleSurfaceIndex(face->material);
            if (k < 0)
            {
                Debug::Assert(driver != nullptr, "Assert failed.");
                Surface* const surface = driver->CreateSurface();
                surface->SetMaterial(face->material);
                visiblesurfaces.push_back(surface);
                k = static_cast<int>(visiblesurfaces.size()) - 1;
            }
            face->visiblesurfaceindex = k;
            // The offset is read before appending, as in BuildSurfaces.
            face->visiblesurfaceoffset = visiblesurfaces[k]->CountVertices();
            face->surface->Add(visiblesurfaces[k], IDENTITY);
        }
    }

    ConvexHull* ConvexHull::Copy()
    {
        // The copy gets new faces, new edges and copies of the shared surfaces; it starts with no
        // visible surfaces.
        ConvexHull* const copy = Create();
        copy->aabb = aabb;
        copy->vertices = vertices;
        copy->driver = driver;
        std::map<Face*, Face*> copies;
        for (Face* const face : faces)
        {
            Face* const facecopy = face->Copy();
            // Face::Copy leaves the copy pointing at this hull, so it is repointed here.
            facecopy->hull = copy;
            copy->faces.push_back(facecopy);
            copies[face] = facecopy;
        }
        // The copy's edges name the copy's faces.
        for (Edge* const edge : edges)
        {
            Edge* const edgecopy = edge->Copy();
            edgecopy->face0 = edge->face0 ? copies[edge->face0] : nullptr;
            edgecopy->face1 = edge->face1 ? copies[edge->face1] : nullptr;
            copy->edges.push_back(edgecopy);
        }
        if (wireframesurface) copy->wireframesurface = wireframesurface->Copy();
        if (solidsurface) copy->solidsurface = solidsurface->Copy();
        return copy;
    }

    // Queries

    bool ConvexHull::IntersectsPoint(const Vec3& point) { return IntersectsPoint(point.x, point.y, point.z, 0); }

    bool ConvexHull::IntersectsPoint(const Vec3& point, const float radius)
    {
        return IntersectsPoint(point.x, point.y, point.z, radius);
    }

    bool ConvexHull::IntersectsPoint(const float x, const float y, const float z, const float radius)
    {
        // After FixErrors, a positive distance means outside, so the point is in when it lies
        // within radius of the inside of every plane. Against the plane x = 1, the point (1.5, 0,
        // 0) passes with radius 0.5 and fails with 0.4. A hull with no faces reports every point
        // as inside.
        for (Face* const face : faces)
            if (face->plane.DistanceToPoint(x, y, z) > radius) return false;
        return true;
    }

    Face* ConvexHull::FindEntry(const Vec3& start, const Vec3& end, const bool shadowcasters, Vec3& point)
    {
        // The face returned is the first in list order whose crossing lies on the solid, not
        // necessarily the one nearest start. Margin lets crossings on shared edges count.
        for (Face* const face : faces)
        {
            // Faces without a material are never skipped.
            if (shadowcasters && face->material && !face->material->GetShadowMode()) continue;
            Vec3 crossing;
            if (!face->plane.IntersectsLine(start, end, crossing)) continue;
            bool inside = true;
            for (Face* const other : faces)
                if (other != face && other->plane.DistanceToPoint(crossing) > Margin) inside = false;
            if (!inside) continue;
            point = crossing;
            return face;
        }
        return nullptr;
    }

    bool ConvexHull::IntersectsRay(const Vec3& start, const Vec3& end)
    {
        // The bounds test rejects cheaply. An endpoint inside counts as a hit even when the
        // segment crosses no face.
        if (!aabb.IntersectsLine(start, end, 0)) return false;
        if (IntersectsPoint(start, 0) || IntersectsPoint(end, 0)) return true;
        Vec3 point;
        return FindEntry(start, end, false, point) != nullptr;
    }

    bool ConvexHull::Pick(const Vec3& start, const Vec3& end, PickInfo& pick, const float, const bool,
                          const bool shadowcasters)
    {
        Vec3 point;
        Face* const face = FindEntry(start, end, shadowcasters, point);
        if (!face) return false;
        pick.face = face;
        // The position is the crossing on the face FindEntry chose.
        pick.position = point;
        return true;
    }

    bool ConvexHull::IntersectsAABB(const AABB& box)
    {
        if (!aabb.IntersectsAABB(box, 0)) return false;
        // If the box's centre lies farther than the box's radius outside any face plane, they
        // cannot meet.
        if (!IntersectsPoint(box.center, box.radius)) return false;
        if (IntersectsPoint(box.center)) return true;
        for (int corner = 0; corner < 8; ++corner)
            if (IntersectsPoint(BoxCorner(box, corner))) return true;
        // Hull corners inside the box catch a hull smaller than the box.
        for (const Vec3& vertex : vertices)
            if (box.IntersectsPoint(vertex, 0)) return true;
        // The box's edges: the four of the lower square, the four of the upper, then the uprights.
        static const int BoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                            {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        // Box edges through the hull, then hull edges through the box, catch overlaps where
        // neither holds a corner of the other.
        for (const auto& edge : BoxEdges)
            if (IntersectsRay(BoxCorner(box, edge[0]), BoxCorner(box, edge[1]))) return true;
        for (Edge* const edge : edges)
            if (box.IntersectsLine(GetVertexPosition(edge->vertex0), GetVertexPosition(edge->vertex1), 0)) return true;
        return false;
    }

    bool ConvexHull::ContainsAABB(const AABB& box)
    {
        // A hull is convex, so all eight corners inside means the whole box is inside.
        for (int corner = 0; corner < 8; ++corner)
            if (!IntersectsPoint(BoxCorner(box, corner))) return false;
        return true;
    }

    bool ConvexHull::IntersectsConvexHull(ConvexHull& other)
    {
        // Both hulls' bounds must be current. Corner tests come first; the edge tests catch two
        // solids crossing like a plus sign, where neither holds a corner of the other.
        if (!aabb.IntersectsAABB(other.aabb, 0)) return false;
        for (const Vec3& vertex : vertices)
            if (other.IntersectsPoint(vertex)) return true;
        for (const Vec3& vertex : other.vertices)
            if (IntersectsPoint(vertex)) return true;
        for (Edge* const edge : edges)
            if (other.IntersectsRay(GetVertexPosition(edge->vertex0), GetVertexPosition(edge->vertex1))) return true;
        for (Edge* const edge : other.edges)
            if (IntersectsRay(other.GetVertexPosition(edge->vertex0), other.GetVertexPosition(edge->vertex1)))
                return true;
        return false;
    }
}
