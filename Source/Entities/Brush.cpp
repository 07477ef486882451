/*
 * Implements convex brushes: solid geometry held in a ConvexHull that the brush owns and releases.
 * The shape builders make a hull, then derive surfaces, bounds, octree placement and a physics
 * shape from it, and Build() repeats that derivation after edits. Smoothed normals draw on this
 * brush's faces and on nearby brushes, which are gathered in a static list during a world search.
 * Drawing hands surfaces to batches, drawn at once in the sorted pass and queued otherwise.
 * Picking tests the hull in the brush's own space.
 */
#include "Entities/Brush.h"

#include "Entities/Camera.h"
#include "Graphics/Batch.h"
#include "Graphics/Material.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/Face.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Transform.h"
#include "Physics/Body.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    // Static scratch state for one BuildNormals call at a time: the box is set before the world
    // search, GetAdjacentBrushes appends to the list, and BuildNormals empties it at its end.
    std::list<Brush*> Brush::adjacentbrushes;
    AABB Brush::adjacentbrushesaabb;

    namespace
    {
        // The block reader makes brushes by their class id.
        [[maybe_unused]] const bool brushRegistered =
            (Object::RegisterFactory(Object::BrushClass, []() -> Object* { return Brush::Create(); }), true);

        // True when the two faces share a smoothing group bit: groups 0b011 and 0b110 share 0b010.
        bool SharesGroup(Face* a, Face* b) { return (a->smoothgroups & b->smoothgroups) != 0; }
    }

    Brush::Brush()
    {
        classid = BrushClass;
        renderable = true;
        renderableentitycount = 1;
        lit = true;
        navigationmode = true;
        // Group 1 makes the brush's hull testable by a pick whose collision type is -1.
        group = 1;
    }

    Brush::~Brush()
    {
        if (hull) hull->Release();
        hull = nullptr;
    }

    Brush* Brush::Create(Entity* parent)
    {
        Brush* const brush = new Brush;
        // The hull starts empty and tied to the brush's graphics driver; vertices and faces are
        // added later, and Build() derives the rest.
        brush->hull = ConvexHull::Create();
        brush->hull->driver = brush->graphicsdriver;
        if (parent) brush->SetParent(parent, false);
        return brush;
    }

    Brush* Brush::Build(ConvexHull* built, const bool normals, const bool now, Entity* parent)
    {
        // The brush takes over the given hull; a null hull yields a null brush.
        if (!built) return nullptr;
        Brush* const brush = new Brush;
        brush->hull = built;
        built->driver = brush->graphicsdriver;
        built->BuildSurfaces(brush->mat);
        if (normals) brush->BuildNormals();
        // The local box is copied from the hull, then the global box is rebuilt from the
        // transformed vertices before the octree update.
        brush->UpdateAABB(LocalAABB);
        brush->UpdateAABB(GlobalAABB | RecursiveAABB);
        brush->UpdateOctreeNode(now);
        if (parent) brush->SetParent(parent, false);
        // The shape is made from the wireframe surface, so it comes after BuildSurfaces. Without a
        // body it does nothing.
        brush->BuildShape(false, false);
        return brush;
    }

    // Of the builders, only the curved shapes ask for BuildNormals, and only the box passes now =
    // true to the octree update.
    Brush* Brush::Box(const float width, const float height, const float depth, Entity* parent)
    {
        return Build(ConvexHull::Box(width, height, depth), false, true, parent);
    }

    Brush* Brush::Wedge(const float width, const float height, const float depth, Entity* parent)
    {
        return Build(ConvexHull::Wedge(width, height, depth), false, false, parent);
    }

    Brush* Brush::Cylinder(const float width, const float height, const float depth, const int sides, Entity* parent)
    {
        return Build(ConvexHull::Cylinder(width, height, depth, sides), true, false, parent);
    }

    Brush* Brush::Cone(const float width, const float height, const float depth, const int sides, Entity* parent)
    {
        return Build(ConvexHull::Cone(width, height, depth, sides), true, false, parent);
    }

    Brush* Brush::Sphere(const float width, const float height, const float depth, const int sides, Entity* parent)
    {
        return Build(ConvexHull::Sphere(width, height, depth, sides), true, false, parent);
    }

    std::string Brush::GetClassName() { return "Brush"; }

    int Brush::AddVertex(const float x, const float y, const float z) { return hull->AddVertex(x, y, z); }

    Face* Brush::AddFace()
    {
        Face* const face = hull->AddFace();
        // A new face takes the brush's current material.
        face->SetMaterial(material);
        return face;
    }

    Face* Brush::GetFace(const int index) { return hull->GetFace(index); }

    void Brush::SetMaterial(Material* const m, const bool recursive)
    {
        // Every face gets the material first, then the base class applies it with the recursive
        // flag.
        for (int i = 0; i < hull->CountFaces(); ++i) hull->GetFace(i)->SetMaterial(m);
        Entity::SetMaterial(m, recursive);
    }

    int Brush::CountFaces() { return hull->CountFaces(); }

    Vec3 Brush::GetVertexPosition(const int index) { return hull->GetVertexPosition(index); }

    void Brush::SetVertexPosition(const int index, const float x, const float y, const float z)
    {
        hull->SetVertexPosition(index, x, y, z, true);
        UpdateNavigation();
    }

    void Brush::Scale(const float x, const float y, const float z) { hull->Scale(x, y, z); }

    void Brush::BuildTexCoords() { hull->BuildTexCoords(mat); }

    bool Brush::BuildShape(const bool, const bool)
    {
        // False when there is no body, no wireframe surface, or no shape could be made. A shape
        // that is made is released right after it is given to the body.
        if (!body || !hull->wireframesurface) return false;
        Shape* const made = Shape::ConvexHull(hull->wireframesurface);
        if (!made) return false;
        body->SetShape(made, Mat4());
        made->Release();
        return true;
    }

    // Rebuilds everything derived from the hull after edits. The hull's build and error fix come
    // first, because surfaces, bounds, normals, texture coordinates and the shape all read their
    // result. BuildNormals needs the global box set just before, because its neighbour search is
    // that box grown by 0.1.
    void Brush::Build()
    {
        hull->Build();
        hull->FixErrors();
        hull->BuildSurfaces(mat);
        localaabb = hull->aabb;
        UpdateAABB(GlobalAABB | RecursiveAABB);
        BuildNormals();
        BuildTexCoords();
        BuildShape(false, false);
        UpdateOctreeNode(false);
    }

    void Brush::UpdateAABB(const int flags)
    {
        if (flags & LocalAABB) localaabb = hull->aabb;
        // A hull with no vertices leaves the global box as it was.
        if ((flags & GlobalAABB) && hull->CountVertices() > 0)
        {
            for (int i = 0; i < hull->CountVertices(); ++i)
            {
                const Vec3 p = Transform::Point(hull->GetVertexPosition(i), this, nullptr);
                // The first vertex sets both corners, and each later one widens them per axis. For
                // example, (0,0,0) and (2,-1,3) give min (0,-1,0) and max (2,0,3).
                aabb.min = i == 0 ? p : Vec3(std::min(aabb.min.x, p.x), std::min(aabb.min.y, p.y), std::min(aabb.min.z, p.z));
                aabb.max = i == 0 ? p : Vec3(std::max(aabb.max.x, p.x), std::max(aabb.max.y, p.y), std::max(aabb.max.z, p.z));
            }
            aabb.Update();
            InvalidateRecursiveAABB();
        }
        // Flags other than these two pass on to the base class, and only if any remain.
        const int rest = flags & ~(LocalAABB | GlobalAABB);
        if (rest) Entity::UpdateAABB(rest);
    }

    // World-search callback. It lists the entity if it is a brush overlapping the search box, then
    // descends only into children whose own boxes overlap that box.
    void Brush::GetAdjacentBrushes(Entity* entity, Object* extra)
    {
        if (entity->aabb.IntersectsAABB(adjacentbrushesaabb, 0) && entity->GetClass() == BrushClass)
            adjacentbrushes.push_back(static_cast<Brush*>(entity));
        for (Entity* const child : entity->kids)
        {
            if (child->aabb.IntersectsAABB(adjacentbrushesaabb, 0)) GetAdjacentBrushes(child, extra);
        }
    }

    void Brush::BuildNormals()
    {
        // The world box grown by 0.1 on every side, so that brushes which only touch this one are
        // found.
        AABB search = aabb;
        search.min = search.min - Vec3(0.1f, 0.1f, 0.1f);
        search.max = search.max + Vec3(0.1f, 0.1f, 0.1f);
        search.Update();
        // A neighbour's normal is summed when its dot product with the face normal reaches this
        // value. An angle of 90 gives 0, so normals up to 90 degrees apart are summed; 180 gives
        // 1, and 0 gives -1.
        const double threshold = smoothingangle / 180.0 * 2 - 1;
        bool searched = false;
        for (Face* const face : hull->faces)
        {
            const Vec3 flat = face->plane.GetNormal();
            // The world is searched once per call, and only when some face is in a smoothing
            // group.
            if (face->smoothgroups != 0 && !searched)
            {
                searched = true;
                adjacentbrushesaabb = search;
                if (world) world->ForEachEntityInAABBDo(search, GetAdjacentBrushes, this);
            }
            for (int k = 0; k < face->CountIndices(); ++k)
            {
                // A face in no group gets its plane normal at every corner.
                const Vec3 n = face->smoothgroups == 0 ? flat : SmoothedNormal(face, k, threshold);
                face->SetVertexNormal(k, n.x, n.y, n.z);
            }
        }
        // The static list is emptied here, so the next brush's search starts fresh.
        adjacentbrushes.clear();
    }

    // Neighbours' normals are turned into this brush's space, so that turned neighbours
    // smooth as they lie.
    Vec3 Brush::SmoothedNormal(Face* face, const int corner, const double threshold)
    {
        // The corner's position comes from the face's own surface when it has one, and otherwise
        // from the hull vertex that the index names.
        const int v = face->indices[corner];
        const Vec3 p = face->surface ? face->surface->GetVertexPosition(corner) : hull->GetVertexPosition(v);
        const Vec3 nf = face->plane.GetNormal();
        // The face's own normal starts the sum, so a corner with no matching neighbour keeps the
        // flat normal.
        Vec3 sum = nf;
        for (Face* const other : hull->faces)
        {
            // Other faces of this brush count when they share a group and use the same vertex
            // index.
            if (other == face || !SharesGroup(face, other) || other->ContainsVertex(v) < 0) continue;
            const Vec3 n = other->plane.GetNormal();
            if (n.Dot(nf) >= threshold) sum = sum + n;
        }
        for (Brush* const brush : adjacentbrushes)
        {
            if (brush == this) continue;
            for (int w = 0; w < brush->hull->CountVertices(); ++w)
            {
                // A neighbour's vertex counts as this corner when, moved into this brush's space,
                // it lies within 0.01 of it.
                if ((Transform::Point(brush->hull->GetVertexPosition(w), brush, this) - p).Length() > 0.01f) continue;
                for (Face* const other : brush->hull->faces)
                {
                    if (!SharesGroup(face, other) || other->ContainsVertex(w) < 0) continue;
                    const Vec3 n = Transform::Normal(other->plane.GetNormal(), brush, this);
                    if (n.Dot(nf) >= threshold) sum = sum + n;
                }
            }
        }
        // Two faces at right angles with the threshold at 0 sum to (1,1,0), which normalizes to
        // about (0.707,0.707,0).
        return sum.Normalize();
    }

    // Applies one change to the local box's corners and centre, to the hull's vertices, and to the
    // vertices of every face, wireframe, solid and visible surface. The global box and the octree
    // node are then refreshed.
    template <typename Change>
    void Brush::ChangeSurfaces(const Change& change)
    {
        change(localaabb.min);
        change(localaabb.max);
        change(localaabb.center);
        for (int i = 0; i < hull->CountVertices(); ++i)
        {
            Vec3 p = hull->GetVertexPosition(i);
            change(p);
            hull->SetVertexPosition(i, p.x, p.y, p.z, true);
        }
        std::vector<Surface*> surfaces;
        for (Face* const face : hull->faces)
            if (face->surface) surfaces.push_back(face->surface);
        for (Surface* const surface : {hull->wireframesurface, hull->solidsurface})
            if (surface) surfaces.push_back(surface);
        for (Surface* const surface : hull->visiblesurfaces) surfaces.push_back(surface);
        for (Surface* const surface : surfaces)
        {
            for (int i = 0; i < surface->CountVertices(); ++i)
            {
                Vec3 p = surface->GetVertexPosition(i);
                change(p);
                surface->SetVertexPosition(i, p);
            }
        }
        UpdateAABB(GlobalAABB);
        UpdateOctreeNode(false);
    }

    void Brush::TranslateSurfaces(const float x, const float y, const float z)
    {
        const Vec3 d(x, y, z);
        ChangeSurfaces([&d](Vec3& p) { p = p + d; });
    }

    void Brush::ScaleSurfaces(const float x, const float y, const float z)
    {
        const Vec3 s(x, y, z);
        ChangeSurfaces([&s](Vec3& p) { p = p * s; });
    }

    void Brush::RotateSurfaces(const float, const float, const float) {}

    // Shifts the vertices and both boxes back by the offset from the brush's position to its box
    // centre, then moves the brush to that centre. Position (0,0,0) with centre (2,0,0) moves a
    // vertex at (3,0,0) to (1,0,0) and the brush to (2,0,0).
    void Brush::Center()
    {
        const Vec3 centre = aabb.center;
        const Vec3 o = centre - GetPosition(true);
        for (int i = 0; i < hull->CountVertices(); ++i)
        {
            const Vec3 p = hull->GetVertexPosition(i) - o;
            SetVertexPosition(i, p.x, p.y, p.z);
        }
        for (AABB* const box : {&hull->aabb, &localaabb})
        {
            box->min = box->min - o;
            box->max = box->max - o;
            box->center = box->center - o;
        }
        SetPosition(centre, true);
        hull->Build();
    }

    // Bakes the transform into the hull: the vertices go to world space and the face planes are
    // rebuilt from them. The matrix is then reset to identity, so the world geometry stays where
    // it was.
    void Brush::Fix()
    {
        for (int i = 0; i < hull->CountVertices(); ++i)
        {
            const Vec3 p = TFormPoint(hull->GetVertexPosition(i), this, nullptr);
            hull->SetVertexPosition(i, p.x, p.y, p.z, true);
        }
        for (Face* const face : hull->faces) face->BuildPlane();
        SetMatrix(Mat4(), true);
    }

    // The target's old hull is released and replaced by a copy of this one, so the two brushes do
    // not share a hull.
    void Brush::CopyTo(Brush* target, const int mode)
    {
        ConvexHull* const copy = hull->Copy();
        if (target->hull) target->hull->Release();
        target->hull = copy;
        Entity::CopyTo(target, mode);
    }

    Entity* Brush::Copy(const bool recursive)
    {
        Brush* const brush = Create(nullptr);
        return Copied(this, brush, [&] {
            CopyTo(brush, 1);
            if (recursive) CopyKids(brush, 1);
        });
    }

    Entity* Brush::Instance(const bool recursive)
    {
        Brush* const brush = Create(nullptr);
        Entity* const copy = Copied(this, brush, [&] {
            CopyTo(brush, 0);
            if (recursive) CopyKids(brush, 0);
        });
        // The copy may be null, so only a made instance is placed in the octree.
        if (copy) copy->UpdateOctreeNode(false);
        return copy;
    }

    // The hull names the face it enters; the normal is that face's, turned into world
    // space with the position.
    bool Brush::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                     const bool recursive, const int collisiontype)
    {
        // With collision type -1 only brushes in group 1 test their hull; any other type always
        // tests it.
        const bool tested = collisiontype != -1 || group == 1;
        if (tested)
        {
            // The segment is moved into the brush's space, where the hull's planes lie.
            const Vec3 a = Transform::Point(p0, nullptr, this);
            const Vec3 b = Transform::Point(p1, nullptr, this);
            if (hull->Pick(a, b, pick, radius, closest, collisiontype == -1))
            {
                pick.entity = this;
                if (pick.face) pick.normal = pick.face->plane.GetNormal();
                pick.position = TFormPoint(pick.position, this, nullptr);
                pick.normal = TFormNormal(pick.normal.x, pick.normal.y, pick.normal.z, this, nullptr);
                // For a closest pick, the base class search then runs on the segment that
                // PickInfo::Cut makes from the start, the end and the hit.
                if (closest)
                    Entity::Pick(p0, PickInfo::Cut(p0, p1, pick.position), pick, radius, closest, recursive, collisiontype);
                return true;
            }
        }
        // A miss, or a brush whose hull was not tested, goes to the base class with the whole
        // segment.
        return Entity::Pick(p0, p1, pick, radius, closest, recursive, collisiontype);
    }

    // Drawing

    void Brush::Draw(Camera* camera, const bool drawkids, const bool sortedpass)
    {
        // Lighting is refreshed before any surface is handed to a batch.
        if (lightingdirty) UpdateLighting();
        const Vec4 color = ColorFor(camera);
        if (camera->editoroverlaymode && camera->projectionmode == Camera::Orthographic)
            MarkForEditor(camera, sortedpass);
        // The sorted pass comes after the batches are drawn: what it gathered there would
        // wait for the next pass, with this brush perhaps gone by then.
        if (hull) DrawGeometry(camera, color, sortedpass);
        // In the unsorted pass the base class draws the rest; in the sorted pass only the kids are
        // drawn, and only when asked.
        if (!sortedpass)
            Entity::Draw(camera, drawkids, false);
        else if (drawkids)
            DrawKids(camera, true);
    }

    Vec4 Brush::ColorFor(Camera* camera)
    {
        Vec4 color(1, 1, 1, 1);
        // Selection shows red only under texture mode 0, and colour modes 0, 1 and 2 then replace
        // it with the entity's colours.
        if (GetSelected() && camera->texturemode == 0) color = Vec4(1, 0, 0, 1);
        if (camera->colormode == 2)
            color = GetDrawColor(COLOR_EDIT);
        else if (camera->colormode == 0 || camera->colormode == 1)
            color = GetDrawColor(COLOR_DIFFUSE);
        // The editor's shader reads the lowered alpha as the selection mark.
        if (GetSelected()) color.w -= 10;
        return color;
    }

    void Brush::MarkForEditor(Camera* camera, const bool sortedpass)
    {
        // Each corner is projected into the selected or the unselected overlay list. A selected
        // brush is also queued for the sorted pass, with its centre's distance from the camera.
        std::vector<Vec3>& marks = camera->overlayvertices[GetSelected() ? 1 : 0];
        for (const Vec3& corner : hull->vertices) marks.push_back(camera->Project(TFormPoint(corner, this, nullptr)));
        if (!sortedpass && GetSelected())
            camera->sortedobjects.push_back({this, nullptr, (aabb.center - camera->GetPosition(true)).Length()});
    }

    void Brush::DrawGeometry(Camera* camera, const Vec4& color, const bool now)
    {
        // Wireframe draw mode, or any texture mode but 1, draws one whole surface, and the
        // surfaces are built first if the solid one is missing and the hull has a driver. Texture
        // mode 1 draws face by face.
        const bool whole = camera->drawmode == 2 || camera->texturemode != 1;
        if (whole && !hull->solidsurface && hull->driver) hull->BuildSurfaces(Mat4());
        if (camera->drawmode == 2)
            DrawSurface(camera, hull->wireframesurface, color, now);
        else if (camera->texturemode != 1)
            DrawSurface(camera, hull->solidsurface, color, now);
        else
        {
            // The eye is moved into brush space for the plane distance test in Faces.
            const Vec3 eye = Transform::Point(camera->GetPosition(true), nullptr, this);
            // The faces' planes are in this brush's space; so must the viewing axis be,
            // or a turned brush would show the faces of its unturned self.
            const Vec3 axis = TFormVector(Vec3(camera->mat.k.x, camera->mat.k.y, camera->mat.k.z), nullptr, this);
            for (Face* const face : hull->faces)
            {
                if (face->Hidden() || !face->surface || !Faces(camera, face, eye, axis)) continue;
                Vec4 facecolor = color;
                if (face->selected) facecolor.w -= 10;
                // The face's surface carries the face's lightmap to the batch, which may
                // draw long after this call.
                DrawSurface(camera, face->surface, facecolor, now);
            }
        }
    }

    // In an orthographic view a face shows when its normal points against the view axis; in
    // perspective, when the eye is on its front side.
    bool Brush::Faces(Camera* camera, Face* face, const Vec3& eye, const Vec3& axis)
    {
        if (camera->projectionmode == Camera::Orthographic) return axis.Dot(face->plane.GetNormal()) < 0;
        return face->plane.DistanceToPoint(eye) > 0;
    }

    void Brush::DrawSurface(Camera* camera, Surface* surface, const Vec4& color, const bool now)
    {
        // A surface with no batch is skipped. With now set the instance is drawn at once;
        // otherwise it is queued in the batch.
        if (!surface || !surface->batch) return;
        if (now)
            surface->batch->DrawInstance(camera, mat, color, this);
        else
            surface->batch->AddInstance(camera, mat, color, this);
    }
}
