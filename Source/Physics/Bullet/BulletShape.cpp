#include "Physics/Bullet/BulletShape.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <utility>

#include "Entities/Entity.h"
#include "Entities/Model.h"
#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Transform.h"
#include "Math/Triangle.h"
#include "Physics/Bullet/BulletConvert.h"
#include "Physics/Bullet/BulletEllipsoid.h"
#include "Physics/Bullet/BulletGeometry.h"
#include "Physics/Bullet/BulletSweep.h"

namespace Veltrane
{
    namespace
    {
        // Hull boxes rest this high on hull floors; without it stacks slide.
        const float HullMargin = 0.01f;

        // Bullet's own axis for a bare shape; the x-axis forms stand under the offset's
        // extra quarter roll.
        btCollisionShape* Bare(const BulletShape::Primitive kind, const Vec3& size, const bool standing)
        {
            // Every kind takes its radius from x alone; cylinders and cones take their length from
            // y. For size (2,4,2), a box gets half extents (1,2,1) and a standing cylinder gets
            // (1,2,1), radius 1 and half height 2.
            const float radius = size.x / 2;
            switch (kind)
            {
            case BulletShape::BoxPrimitive:
                return new btBoxShape(btVector3(size.x / 2, size.y / 2, size.z / 2));
            case BulletShape::CylinderPrimitive:
                if (standing) return new btCylinderShape(btVector3(radius, size.y / 2, radius));
                // The X form takes its half extents with the axis first, so the length lies along
                // x.
                return new btCylinderShapeX(btVector3(size.y / 2, radius, radius));
            case BulletShape::ConePrimitive:
                // Bullet's cone takes its full height, not half of it.
                if (standing) return new btConeShape(radius, size.y);
                return new btConeShapeX(radius, size.y);
            default:
                // Any other kind is a sphere, and y and z are ignored.
                return new btSphereShape(radius);
            }
        }

        // Bullet's hulls and trees have no answer for the other numbers.
        bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

        // The kinds whose offset form is built along x and so needs the quarter roll.
        bool Turned(const BulletShape::Primitive kind)
        {
            return kind == BulletShape::CylinderPrimitive || kind == BulletShape::ConePrimitive;
        }

        typedef std::vector<std::pair<btCollisionShape*, btTransform>> Leaves;

        // Each leaf carries its placement in the top shape's space, the parent's transform times
        // the child's, however deep the compounds nest. A shape that is not a compound is itself
        // one leaf.
        void Flatten(btCollisionShape* shape, const btTransform& transform, Leaves& leaves)
        {
            if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
            {
                leaves.emplace_back(shape, transform);
                return;
            }
            btCompoundShape* const compound = static_cast<btCompoundShape*>(shape);
            for (int n = 0; n < compound->getNumChildShapes(); ++n)
                Flatten(compound->getChildShape(n), transform * compound->getChildTransform(n), leaves);
        }

        // Where the leaves' volume lies; the origin when they have none.
        Vec3 VolumeCentre(const Leaves& leaves)
        {
            // A volume-weighted mean of the leaves' centroids, each moved into the top space. A
            // leaf of volume 1 at the origin and one of volume 3 at (4,0,0) give (3,0,0).
            float total = 0;
            Vec3 weighted;
            for (const auto& leaf : leaves)
            {
                Vec3 centroid;
                const float volume = BulletGeometry::Volume(leaf.first, centroid);
                weighted += BulletConvert::Vector(leaf.second * BulletConvert::Vector(centroid)) * volume;
                total += volume;
            }
            return total > 0 ? weighted / total : Vec3();
        }

        // A deep copy for the scale given, which the caller then sets; meshes share the
        // original's tree.
        btCollisionShape* Clone(const btCollisionShape* shape, const btVector3& scale)
        {
            // Each copy is made at scale one, and the setLocalScaling the caller applies
            // afterwards scales it once. The scale is read only to choose a sphere's form.
            switch (shape->getShapeType())
            {
            case BOX_SHAPE_PROXYTYPE:
                return new btBoxShape(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
            case SPHERE_SHAPE_PROXYTYPE:
            {
                const btScalar radius = static_cast<const btSphereShape*>(shape)->getRadius();
                // A sphere has one radius, so an uneven scale needs the ellipsoid. Scale (-2,2,2)
                // keeps a sphere because signs are dropped; scale (1,2,1) makes an ellipsoid.
                const btVector3 size = scale.absolute();
                if (size.x() == size.y() && size.y() == size.z()) return new btSphereShape(radius);
                return new BulletEllipsoid(radius);
            }
            case CYLINDER_SHAPE_PROXYTYPE:
            {
                const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
                const btVector3 half = cylinder->getHalfExtentsWithMargin();
                // The subclass is chosen by the up axis so that the copy lies along the same axis
                // as the original.
                if (cylinder->getUpAxis() == 0) return new btCylinderShapeX(half);
                if (cylinder->getUpAxis() == 2) return new btCylinderShapeZ(half);
                return new btCylinderShape(half);
            }
            case CONE_SHAPE_PROXYTYPE:
            {
                const btConeShape* const cone = static_cast<const btConeShape*>(shape);
                if (cone->getConeUpIndex() == 0) return new btConeShapeX(cone->getRadius(), cone->getHeight());
                if (cone->getConeUpIndex() == 2) return new btConeShapeZ(cone->getRadius(), cone->getHeight());
                return new btConeShape(cone->getRadius(), cone->getHeight());
            }
            case CONVEX_HULL_SHAPE_PROXYTYPE:
            {
                const btConvexHullShape* const hull = static_cast<const btConvexHullShape*>(shape);
                // The unscaled points are copied so that the caller's scaling is applied to them
                // once rather than on top of the original's.
                btConvexHullShape* const copy =
                    new btConvexHullShape(&hull->getUnscaledPoints()->x(), hull->getNumPoints(), sizeof(btVector3));
                copy->setMargin(hull->getMargin());
                return copy;
            }
            case TRIANGLE_MESH_SHAPE_PROXYTYPE:
                // The wrapper points at the original mesh shape and its tree, so nothing of the
                // mesh is copied. Freeing them stays with `collisions`.
                return new btScaledBvhTriangleMeshShape(
                    const_cast<btBvhTriangleMeshShape*>(static_cast<const btBvhTriangleMeshShape*>(shape)),
                    btVector3(1, 1, 1));
            case COMPOUND_SHAPE_PROXYTYPE:
            {
                const btCompoundShape* const compound = static_cast<const btCompoundShape*>(shape);
                // Each child is cloned with the same scale and placed by the original child's
                // transform.
                btCompoundShape* const copy = new btCompoundShape(false, compound->getNumChildShapes());
                for (int n = 0; n < compound->getNumChildShapes(); ++n)
                    copy->addChildShape(compound->getChildTransform(n), Clone(compound->getChildShape(n), scale));
                return copy;
            }
            default:
                // Any other type becomes an empty shape, so a clone is never null.
                return new btEmptyShape;
            }
        }

        // Sides of a cylinder's stand-in against triangles.
        const int StandInSides = 32;

        // What a hull, or a cylinder with an end towards them, meets triangles and boxes as
        // (see BulletFaces): a hull of the same outline whose faces are listed, so that a
        // face lying on a triangle is clipped against it, every corner a contact at once.
        // Bullet's own pairs give one contact a step, and a thin body settling on a large
        // triangle sinks through it.
        btConvexHullShape* StandIn(const btCollisionShape* shape)
        {
            // A cylinder becomes a ring of 32 points at each end, 64 corners in all, one every
            // 11.25 degrees.
            btConvexHullShape* const hull = new btConvexHullShape;
            if (shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE)
            {
                const btCylinderShape* const cylinder = static_cast<const btCylinderShape*>(shape);
                const int up = cylinder->getUpAxis();
                const btVector3 half = cylinder->getHalfExtentsWithMargin();
                for (int n = 0; n < StandInSides; ++n)
                {
                    const btScalar angle = SIMD_2_PI * n / StandInSides;
                    btVector3 point(0, 0, 0);
                    // These are the two axes after the up axis; for an up axis of y (1), they are
                    // z (2) and x (0).
                    point[(up + 1) % 3] = std::cos(angle) * half[(up + 1) % 3];
                    point[(up + 2) % 3] = std::sin(angle) * half[(up + 1) % 3];
                    for (const btScalar end : {-1, 1})
                    {
                        point[up] = end * half[up];
                        hull->addPoint(point, false);
                    }
                }
            }
            else
            {
                // The hull's own corners at its scale, without the rounding Bullet adds.
                const btConvexHullShape* const original = static_cast<const btConvexHullShape*>(shape);
                for (int n = 0; n < original->getNumPoints(); ++n) hull->addPoint(original->getScaledPoint(n), false);
            }
            hull->setMargin(0);
            hull->recalcLocalAabb();
            hull->initializePolyhedralFeatures();
            return hull;
        }

        // Readies the collision's parts for meeting triangles, at the scale they are used
        // at: boxes get their faces listed, cylinders and hulls their stand-ins.
        void PrepareParts(btCollisionShape* shape)
        {
            // The parts are reached through compounds, so every box, cylinder and hull at any
            // depth is readied.
            switch (shape->getShapeType())
            {
            case COMPOUND_SHAPE_PROXYTYPE:
            {
                btCompoundShape* const compound = static_cast<btCompoundShape*>(shape);
                for (int n = 0; n < compound->getNumChildShapes(); ++n) PrepareParts(compound->getChildShape(n));
                break;
            }
            case BOX_SHAPE_PROXYTYPE:
                static_cast<btPolyhedralConvexShape*>(shape)->initializePolyhedralFeatures();
                break;
            case CYLINDER_SHAPE_PROXYTYPE:
            case CONVEX_HULL_SHAPE_PROXYTYPE:
                delete static_cast<btCollisionShape*>(shape->getUserPointer());
                shape->setUserPointer(StandIn(shape));
                break;
            default:
                break;
            }
        }

        // A surface with the attributes the debug surfaces carry.
        int AddPlainVertex(Surface* surface, const Vec3& position, const Vec3& normal)
        {
            // Returns the new vertex's index, which ListPolygons uses to link triangles and lines.
            return surface->AddVertex(position.x, position.y, position.z, normal.x, normal.y, normal.z);
        }
    }

    BulletShape::~BulletShape()
    {
        // The collisions go first; the bank of hull points is released after them.
        DestroyCollisions();
        if (hullpoints) hullpoints->Release();
    }

    void BulletShape::Reset()
    {
        // The Bullet shapes are dropped before the base class resets its own state.
        DestroyCollisions();
        Shape::Reset();
    }

    Asset* BulletShape::Copy()
    {
        // Only the type is carried over; the copy has no collisions until it is built.
        BulletShape* const copy = new BulletShape;
        copy->type = type;
        return copy;
    }

    btCollisionShape* BulletShape::MakeHull(const std::vector<Vec3>& points)
    {
        // Points that are not finite are dropped. Fewer than four left, fewer than four hull faces
        // (a flat hull), or no volume each give an empty shape instead of a hull.
        std::vector<btVector3> coords;
        coords.reserve(points.size());
        for (const Vec3& point : points)
            if (Finite(point)) coords.push_back(BulletConvert::Vector(point));
        if (coords.size() < 4) return new btEmptyShape;
        btConvexHullComputer computer;
        // There is no shrinking. The hull is made from the computer's vertices, so points inside
        // it are left out.
        computer.compute(&coords[0].x(), sizeof(btVector3), static_cast<int>(coords.size()), 0, 0);
        if (computer.faces.size() < 4) return new btEmptyShape;
        btConvexHullShape* const hull =
            new btConvexHullShape(&computer.vertices[0].x(), computer.vertices.size(), sizeof(btVector3));
        hull->setMargin(HullMargin);
        Vec3 centroid;
        if (BulletGeometry::Volume(hull, centroid) > 0) return hull;
        delete hull;
        return new btEmptyShape;
    }

    void BulletShape::AddCollision(btCollisionShape* added) { collisions.push_back(added); }

    void BulletShape::BuildPrimitive(const Primitive kind)
    {
        DestroyCollisions();
        // With no offset, the bare shape stands along y and is used alone. With one, it lies along
        // x and sits in a compound.
        const bool offset = rotation != Vec3() || position != Vec3();
        btCollisionShape* const bare = Bare(kind, size, !offset);
        if (offset)
        {
            Mat4 turn;
            turn.MakeRotation(rotation);
            if (Turned(kind))
            {
                Mat4 roll;
                // The quarter roll about z turns the x-axis forms upright again before the
                // offset's own rotation.
                roll.MakeRotation(0, 0, 90);
                turn = turn * roll;
            }
            // The position is set after the rotations are combined, so it is not turned by them.
            turn.t = Vec4(position.x, position.y, position.z, 1);
            btCompoundShape* const compound = new btCompoundShape(false, 1);
            compound->addChildShape(BulletConvert::Transform(turn), bare);
            AddCollision(compound);
        }
        else
        {
            AddCollision(bare);
        }
        // Finalize then composes the view, bounds and debug surfaces from the new collision.
        Finalize();
    }

    void BulletShape::AddConvexHull(const std::vector<Vec3>& points) { AddCollision(MakeHull(points)); }

    void BulletShape::AddPolyMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices)
    {
        type = PolyMeshType;
        // Indices are 32-bit and vertices have three components.
        btTriangleMesh* const mesh = new btTriangleMesh(true, false);
        // With duplicate removal off, each vertex's index is its place in `vertices`, so `indices`
        // refer to them directly.
        for (const Vec3& vertex : vertices) mesh->findOrAddVertex(BulletConvert::Vector(vertex), false);
        // Indices that do not fill a last triangle are ignored; 7 indices give two triangles.
        for (size_t n = 0; n + 2 < indices.size(); n += 3)
        {
            // A triangle with a non-finite corner is skipped, while its vertices stay in the mesh.
            if (Finite(vertices[indices[n]]) && Finite(vertices[indices[n + 1]]) && Finite(vertices[indices[n + 2]]))
                mesh->addTriangleIndices(indices[n], indices[n + 1], indices[n + 2]);
        }
        if (mesh->getNumTriangles() == 0)
        {
            // Bullet's tree of an empty mesh is not safe to walk.
            delete mesh;
            AddCollision(new btEmptyShape);
            return;
        }
        // The tree shape refers to this mesh data, so `meshes` keeps it alive until
        // DestroyCollisions, after the shapes that use it.
        meshes.push_back(mesh);
        // The tree is built with quantized bounds.
        AddCollision(new btBvhTriangleMeshShape(mesh, true));
    }

    // Contacts with a triangle are bent to what the faces at its edges allow (see
    // BulletContacts::ContactAdded), from the angles between neighbours found once, for
    // the first body that carries the mesh: a mesh that only picks needs none. Every
    // contact counts as at the edges: a body lying across an edge touches the next
    // triangle at points as far from it as the body is wide.
    void BulletShape::PrepareEdges()
    {
        for (btCollisionShape* const each : collisions)
        {
            // Only meshes listed directly are mapped. A mesh with a map already is skipped, so the
            // angles are found once.
            if (each->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
            btBvhTriangleMeshShape* const mesh = static_cast<btBvhTriangleMeshShape*>(each);
            if (mesh->getTriangleInfoMap()) continue;
            btTriangleInfoMap* const edges = new btTriangleInfoMap;
            edges->m_edgeDistanceThreshold = BT_LARGE_FLOAT;
            // Bullet sets the filled map on the mesh; Destroy frees it with the mesh.
            btGenerateInternalEdgeInfo(mesh, edges);
        }
    }

    void BulletShape::AddConvexHullSurface(Surface* s, const Mat4& from, const Mat4& to)
    {
        if (!s) return;
        // Hull points pile up across calls as three floats for each vertex: two surfaces of 8
        // vertices give 48 floats.
        if (!hullpoints) hullpoints = Bank::Create(0);
        for (int n = 0; n < s->CountVertices(); ++n)
        {
            // Each vertex is carried from its model's space into the root's.
            const Vec3 point = TFormPoint(s->GetVertexPosition(n), from, to);
            hullpoints->AppendFloat(point.x);
            hullpoints->AppendFloat(point.y);
            hullpoints->AppendFloat(point.z);
        }
    }

    void BulletShape::AddPolyMeshSurface(Surface* s, const Mat4& from, const Mat4& to)
    {
        // Only triangle surfaces count. Their triangles pile up in one mesh, `building`, until
        // EndMeshBuild.
        if (!s || s->primitivetype != Surface::Triangles) return;
        if (!building) building = new btTriangleMesh(true, false);
        const int count = s->CountTriangles();
        for (int t = 0; t < count; ++t)
        {
            btVector3 corners[3];
            for (int c = 0; c < 3; ++c)
                corners[c] = BulletConvert::Vector(TFormPoint(s->GetVertexPosition(s->GetTriangleVertex(t, c)), from, to));
            // With duplicate removal off, each triangle adds three vertices of its own.
            building->addTriangle(corners[0], corners[1], corners[2], false);
        }
        // The running count is handed to extraction later.
        trianglecount += count;
    }

    void BulletShape::AddConvexHullEntity(Entity* entity, Entity* root)
    {
        GatherModels(entity, root, &BulletShape::AddConvexHullSurface);
    }

    void BulletShape::AddPolyMeshEntity(Entity* entity, Entity* root)
    {
        GatherModels(entity, root, &BulletShape::AddPolyMeshSurface);
    }

    void BulletShape::GatherModels(Entity* entity, Entity* root, const SurfaceGatherer gather)
    {
        // With no root given, the entity itself is the root, so points end up in its own space.
        // Every Model in the subtree has each of its surfaces passed to `gather`.
        if (!entity) return;
        if (!root) root = entity;
        if (entity->GetClassName() == "Model")
        {
            Model* const model = static_cast<Model*>(entity);
            for (int n = 0; n < model->CountSurfaces(); ++n) (this->*gather)(model->GetSurface(n), entity->mat, root->mat);
        }
        for (Entity* const child : entity->kids) GatherModels(child, root, gather);
    }

    // The gathered triangles become the first collision, as if their mesh had been begun
    // before any other.
    void BulletShape::EndMeshBuild()
    {
        // Without surfaces gathered since the last build, there is nothing to do.
        if (!building) return;
        btCollisionShape* mesh = nullptr;
        if (building->getNumTriangles() > 0)
        {
            meshes.push_back(building);
            mesh = new btBvhTriangleMeshShape(building, true);
        }
        else
        {
            delete building;
            // An empty build still leaves a collision in first place, an empty shape.
            mesh = new btEmptyShape;
        }
        building = nullptr;
        type = PolyMeshType;
        // In first place, it is the collision that picks and extraction use.
        collisions.insert(collisions.begin(), mesh);
    }

    void BulletShape::Finalize()
    {
        // The gathered mesh is made first so that the surfaces, bounds and view below include it.
        EndMeshBuild();
        ReleaseSurfaces();
        surface = Surface::Create();
        outlinesurface = Surface::Create();
        if (outlinesurface) outlinesurface->primitivetype = Surface::Lines;
        if (surface && outlinesurface) ListPolygons();
        UpdateAABB();
        Compose();
    }

    void BulletShape::ListPolygons()
    {
        const BulletGeometry::Visitor add = [this](const BulletGeometry::Polygon& polygon) {
            const int base = surface->CountVertices();
            const int count = static_cast<int>(polygon.size());
            const Vec3 normal = count > 2 ? Triangle(polygon[0], polygon[1], polygon[2]).GetNormal() : Vec3();
            for (int i = 0; i < count; ++i)
            {
                const int v = AddPlainVertex(surface, polygon[i], normal);
                AddPlainVertex(outlinesurface, polygon[i], normal);
                if (i > 1) surface->AddTriangle(base, v - 1, v);
                if (i > 0)
                {
                    outlinesurface->AddIndice(v);
                    outlinesurface->AddIndice(v - 1);
                }
            }
            if (count > 0)
            {
                outlinesurface->AddIndice(base + count - 1);
                outlinesurface->AddIndice(base);
            }
        };
        for (btCollisionShape* const each : collisions) BulletGeometry::List(each, btTransform::getIdentity(), add);
    }

    void BulletShape::UpdateAABB()
    {
        AABB box;
        bool any = false;
        for (btCollisionShape* const each : collisions) BulletGeometry::Bounds(each, btTransform::getIdentity(), box, any);
        // The box is kept only where some collision had bounds; it is updated either way.
        if (any) aabb = box;
        aabb.Update();
    }

    void BulletShape::Compose()
    {
        // An earlier view is freed only if it was a compound made here.
        if (ownsview) delete collision;
        collision = nullptr;
        ownsview = false;
        centre = Vec3();
        if (collisions.empty()) return;
        for (btCollisionShape* const each : collisions) PrepareParts(each);
        Leaves leaves;
        for (btCollisionShape* const each : collisions) Flatten(each, btTransform::getIdentity(), leaves);
        centre = VolumeCentre(leaves);
        const btTransform shift(btMatrix3x3::getIdentity(), BulletConvert::Vector(-centre));
        // A single leaf that is the collision itself and has its volume at the origin serves as
        // the view directly and is not owned. Otherwise every leaf goes into a new compound,
        // shifted so the centre lies at its origin. A box placed at (0,1,0) by BuildPrimitive has
        // its centre at (0,1,0), and the shift puts it back at the origin. The compound does not
        // own the leaves.
        if (collisions.size() == 1 && leaves.size() == 1 && leaves[0].first == collisions[0] && centre == Vec3())
        {
            collision = collisions[0];
            return;
        }
        btCompoundShape* const compound = new btCompoundShape(false, static_cast<int>(leaves.size()));
        for (const auto& leaf : leaves) compound->addChildShape(shift * leaf.second, leaf.first);
        collision = compound;
        ownsview = true;
    }

    btCollisionShape* BulletShape::RequestCollision(const Vec3& scale)
    {
        if (!collision) return nullptr;
        const btVector3 scaling = BulletConvert::Vector(scale);
        btCollisionShape* const copy = Clone(collision, scaling);
        copy->setLocalScaling(scaling);
        PrepareParts(copy);
        return copy;
    }

    btCollisionShape* BulletShape::First() const { return collisions.empty() ? nullptr : collisions[0]; }

    bool BulletShape::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const Vec3& radius, const bool closest)
    {
        btCollisionShape* const first = First();
        if (!first) return false;
        // A zero radius is a ray; any other is a sphere, or an ellipsoid, swept with that radius
        // on each axis.
        if (radius == Vec3(0, 0, 0)) return BulletSweep::Ray(first, p0, p1, pick);
        return BulletSweep::Sphere(first, p0, p1, radius, pick, closest);
    }

    bool BulletShape::ConvexCast(Shape* shape, const Vec3& p0, const Vec3& p1, PickInfo& pick, const bool closest)
    {
        // The cast shape must not be a mesh, and neither shape may be untyped.
        if (!shape || type == NoType || shape->type == NoType || shape->type == PolyMeshType) return false;
        btCollisionShape* const first = First();
        btCollisionShape* const cast = static_cast<BulletShape*>(shape)->First();
        if (!first || !cast) return false;
        // The other shape's first collision is swept against this one's first.
        return BulletSweep::Cast(cast, first, p0, p1, pick, closest);
    }

    Surface* BulletShape::ExtractSurface(const AABB& box)
    {
        if (type != PolyMeshType) return nullptr;
        Debug::Assert(GraphicsDriver::GetCurrent() != nullptr, "Assert failed.");
        btCollisionShape* const first = First();
        if (!first || first->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return nullptr;
        // Extraction is only possible where the first collision is an unscaled triangle mesh.
        return BulletSweep::Extract(static_cast<btBvhTriangleMeshShape*>(first), box, trianglecount);
    }

    void BulletShape::Destroy(btCollisionShape* doomed)
    {
        if (!doomed) return;
        if (doomed->getShapeType() == COMPOUND_SHAPE_PROXYTYPE)
        {
            btCompoundShape* const compound = static_cast<btCompoundShape*>(doomed);
            for (int n = 0; n < compound->getNumChildShapes(); ++n) Destroy(compound->getChildShape(n));
        }
        // Only stand-ins hang from a collision (see PrepareParts).
        delete static_cast<btCollisionShape*>(doomed->getUserPointer());
        if (doomed->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE)
            delete static_cast<btBvhTriangleMeshShape*>(doomed)->getTriangleInfoMap();
        delete doomed;
    }

    void BulletShape::DestroyCollisions()
    {
        // The view is freed first; it refers to the leaves but does not own them.
        if (ownsview) delete collision;
        collision = nullptr;
        ownsview = false;
        for (btCollisionShape* const each : collisions) Destroy(each);
        collisions.clear();
        // The mesh data goes after the shapes that refer to it.
        for (btStridingMeshInterface* const mesh : meshes) delete mesh;
        meshes.clear();
        delete building;
        building = nullptr;
        trianglecount = 0;
        centre = Vec3();
    }
}
