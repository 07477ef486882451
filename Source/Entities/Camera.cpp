/*
 * Turns a camera entity into the renderer's view of the world. UpdateFrustum reshapes an
 * eight-vertex hull from the range, zoom and aspect. CullsEntity tests entities against that hull,
 * their view range and occlusion queries. Visible entities then add instances to the camera's
 * batches and sorted list, which DrawBatches and DrawSortedObjects draw. Occlusion queries are
 * kept one per camera in each entity's or octree node's map and listed on the camera. QueryHides
 * queues them and DrawOcclusionQueries issues them. Project, UnProject and Pick map between the
 * current render target's pixels and world space.
 */
#include "Entities/Camera.h"

#include "Foundation/Debug.h"
#include "Foundation/Stream.h"
#include "Geometry/ConvexHull.h"
#include "Geometry/Surface.h"
#include "Graphics/ActiveCamera.h"
#include "Graphics/Buffer.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/OcclusionQuery.h"
#include "Graphics/Shader.h"
#include "Graphics/Texture.h"
#include "Graphics/Uniform.h"
#include "Math/Mat3.h"
#include "Math/Math.h"
#include "Navigation/NavMesh.h"
#include "Navigation/NavTile.h"
#include "World/OctreeNode.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // Erases the owner's entry only while it is still this query.
        void Forget(std::map<Camera*, OcclusionQuery*>& owned, OcclusionQuery& query)
        {
            // The owner's map is keyed by camera, so the query's own camera finds its entry.
            const auto entry = owned.find(query.camera);
            // The map may already hold a newer query for the same camera, and that entry must
            // survive this one's death.
            if (entry != owned.end() && entry->second == &query) owned.erase(entry);
        }

        // A dying query leaves its owners and the camera's lists, the frame's queue too:
        // an entity or node that dies between the walk and the queries' pass must not
        // leave its query to be drawn.
        void UnlinkQuery(OcclusionQuery& query)
        {
            if (query.entity) Forget(query.entity->occlusionqueries, query);
            if (query.node) Forget(query.node->queries, query);
            // cameralink is the iterator stored by GetOcclusionQuery, so erasing is constant time;
            // a query not made there has no valid link.
            query.camera->queries.erase(query.cameralink);
            // list::remove drops every occurrence, so a query queued twice leaves no stale
            // pointer.
            query.camera->pendingqueries.remove(&query);
        }
        // The camera's part of every shader enabled during its pass. The position is the
        // global one: a camera under a parent would otherwise light and fog from where it
        // stands relative to that parent.
        void SendCameraUniforms(Shader& shader, Camera& camera)
        {
            // Each uniform is sent only when the shader declares it, so shaders that ignore the
            // camera pay nothing.
            if (shader.cameradrawmode) shader.cameradrawmode->SetInt(camera.drawmode);
            if (shader.cameraprojectionmode) shader.cameraprojectionmode->SetInt(camera.projectionmode);
            if (shader.lighting_ambient && camera.world) shader.lighting_ambient->SetVec4(camera.world->ambientlight);
            if (shader.cameraposition) shader.cameraposition->SetVec3(camera.GetPosition(true));
            if (shader.camerarange) shader.camerarange->SetVec2(camera.range);
            if (shader.camerazoom) shader.camerazoom->SetFloat(camera.zoom);
            const Mat4& m = camera.mat;
            if (shader.cameramatrix) shader.cameramatrix->SetMat4(m);
            if (shader.prevprojectioncameramatrix)
                shader.prevprojectioncameramatrix->SetMat4(camera.prevprojectioncameramatrix);
            // Inverted once and shared by the inverse matrix and the inverse normal matrix.
            const Mat4 inverse = m.Inverse();
            if (shader.camerainversematrix) shader.camerainversematrix->SetMat4(inverse);
            if (shader.cameranormalmatrix) shader.cameranormalmatrix->SetMat3(Mat3(m));
            if (shader.camerainversenormalmatrix) shader.camerainversenormalmatrix->SetMat3(Mat3(inverse));
        }

        // The current render target's size in pixels; false without one, or when it ended
        // while its window was asked for the size.
        bool TargetSize(float& w, float& h)
        {
            Buffer* const buffer = Buffer::GetCurrent();
            int width = 0;
            int height = 0;
            // width and height stay 0 on failure, and the caller's w and h are untouched.
            if (!buffer || !buffer->ReadSize(width, height)) return false;
            w = static_cast<float>(width);
            h = static_cast<float>(height);
            return true;
        }

        // A frustum corner: its hull vertex, its signs across and up, and whether it lies
        // on the far plane. Listed in the order the hull takes them.
        struct FrustumCorner
        {
            int vertex;
            float x;
            float y;
            bool far;
        };
        // Each corner's local point is (x·half.x, y·half.y, depth). For example, {4, -1, 1, false}
        // puts hull vertex 4 at (-nearhalf.x, nearhalf.y, near range).
        const FrustumCorner FrustumCorners[8] = {{4, -1, 1, false}, {5, 1, 1, false},  {1, 1, -1, false},
                                                 {0, -1, -1, false}, {7, -1, 1, true},  {6, 1, 1, true},
                                                 {2, 1, -1, true},   {3, -1, -1, true}};

        // The block reader makes cameras by their class id; enabling reads the render
        // mode of the camera whose pass runs, and batches list themselves with it.
        [[maybe_unused]] const bool cameraRegistered =
            (Object::RegisterFactory(Object::CameraClass, []() -> Object* { return Camera::Create(); }),
             ActiveCameraReaders::GetRenderMode = [](Camera& camera) { return camera.GetRenderMode(); },
             ActiveCameraReaders::SendUniforms = SendCameraUniforms,
             Batch::RegisterWithCamera = [](Camera& camera, Batch* batch) { camera.batches.Push(*batch); },
             OcclusionQuery::Unlink = UnlinkQuery, true);

        // The corners of every cube face in order, in the face's two other axes.
        const float Corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};

        // A face of the unit cube: the axis it is square to, its side, the axes its
        // corners run along, and whether its triangles run in corner order.
        struct CubeFace
        {
            // Index of the coordinate held fixed at side, 0 to 2 for x, y and z.
            int axis;
            float side;
            int first;
            int second;
            // The two faces of each axis take opposite flags, so, seen from outside, every face
            // winds the same way.
            bool forward;
        };
        // The first entry is the face at z = -0.5: corners run along x then y, and its normal is
        // (0, 0, -1).
        const CubeFace CubeFaces[6] = {{2, -0.5f, 0, 1, true},  {2, 0.5f, 0, 1, false}, {0, -0.5f, 2, 1, false},
                                       {0, 0.5f, 2, 1, true},   {1, -0.5f, 0, 2, false}, {1, 0.5f, 0, 2, true}};
        // Paired with Corners by index, so each face maps the whole texture once.
        const float TexCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

        // Each face gets four vertices of its own, 24 in all, so normals and texture coordinates
        // stay flat per face; two triangles per face give 12.
        Surface* BuildBoxSurface(GraphicsDriver& driver)
        {
            Surface* const surface = driver.CreateSurface();
            for (const CubeFace& face : CubeFaces)
            {
                int v[4];
                for (int corner = 0; corner < 4; ++corner)
                {
                    float p[3];
                    float n[3] = {0, 0, 0};
                    p[face.axis] = face.side;
                    // side is ±0.5, so doubling it gives a unit normal along the face's axis.
                    n[face.axis] = face.side * 2;
                    p[face.first] = Corners[corner][0];
                    p[face.second] = Corners[corner][1];
                    v[corner] = surface->AddVertex(p[0], p[1], p[2], n[0], n[1], n[2], TexCoords[corner][0],
                                                   TexCoords[corner][1]);
                }
                if (face.forward)
                {
                    surface->AddTriangle(v[0], v[1], v[2]);
                    surface->AddTriangle(v[0], v[2], v[3]);
                }
                else
                {
                    // The same two triangles as the forward branch, with their corner order
                    // reversed.
                    surface->AddTriangle(v[2], v[1], v[0]);
                    surface->AddTriangle(v[3], v[2], v[0]);
                }
            }
            return surface;
        }

        // The eight corners are shared: 0 to 3 ring the y = -0.5 side, 4 to 7 ring the y = 0.5
        // side, and the last four edges join the rings. Vertices carry positions only.
        Surface* BuildWireBoxSurface(GraphicsDriver& driver)
        {
            static const float corners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
                                                {-0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                                {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
            static const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                             {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
            Surface* const surface = driver.CreateSurface();
            surface->primitivetype = Surface::Lines;
            for (const auto& c : corners) surface->AddVertex(c[0], c[1], c[2]);
            for (const auto& edge : edges)
            {
                surface->AddIndice(edge[0]);
                surface->AddIndice(edge[1]);
            }
            return surface;
        }
    }

    Camera::Camera()
    {
        classid = CameraClass;
        // A placeholder hull whose eight vertices UpdateFrustum moves into place; the
        // FrustumCorners indices refer to its vertices.
        frustum = ConvexHull::Box(1, 1, 1);
        if (world)
        {
            world->cameras.push_front(this);
            // The stored iterator lets LeaveWorld and the destructor erase the camera without
            // searching.
            cameralink = world->cameras.begin();
        }
        if (graphicsdriver)
        {
            boxsurface = BuildBoxSurface(*graphicsdriver);
            wireboxsurface = BuildWireBoxSurface(*graphicsdriver);
        }
    }

    Camera::~Camera()
    {
        if (world) world->cameras.erase(cameralink);
        // Each query leaves the list as it dies: step past it first.
        for (auto query = queries.begin(); query != queries.end();) delete *query++;
        delete frustum;
        delete boxsurface;
        delete wireboxsurface;
        // Pairs with the hold taken by SetHeld in SetColorTable.
        if (colortable) colortable->ReleaseHold();
    }

    void Camera::LeaveWorld()
    {
        if (world) world->cameras.erase(cameralink);
        Entity::LeaveWorld();
    }

    Camera* Camera::Create(Entity* parent)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        // Null when no graphics driver is current, so callers must check.
        return graphics ? graphics->CreateCamera(parent) : nullptr;
    }

    Entity* Camera::Duplicate(const int mode, const bool recursive)
    {
        Camera* const camera = graphicsdriver ? graphicsdriver->CreateCamera(nullptr) : nullptr;
        // The copy is made without a parent; mode 1 serves Copy and 0 serves Instance.
        return camera ? Entity::Duplicate(camera, recursive, mode) : nullptr;
    }

    Entity* Camera::Copy(const bool recursive) { return Duplicate(1, recursive); }

    Entity* Camera::Instance(const bool recursive) { return Duplicate(0, recursive); }

    void Camera::CopyTo(Entity* target, const int mode)
    {
        // A script may name an entity of any kind as the target: it gets the entity's part.
        Camera* const camera = dynamic_cast<Camera*>(target);
        if (!camera) return Entity::CopyTo(target, mode);
        // The camera's own settings are copied first, then the entity's shared part.
        camera->clearcolor = clearcolor;
        camera->clearmode = clearmode;
        camera->range = range;
        camera->zoom = zoom;
        camera->fovtangent = fovtangent;
        camera->glprojectionmatrix = glprojectionmatrix;
        Entity::CopyTo(target, mode);
    }

    OcclusionQuery* Camera::GetOcclusionQuery(std::map<Camera*, OcclusionQuery*>& owned, GraphicsDriver* driver)
    {
        // At most one query per camera in each owner's map; a repeated call returns the existing
        // one.
        const auto entry = owned.find(this);
        if (entry != owned.end()) return entry->second;
        OcclusionQuery* const query = driver ? driver->CreateOcclusionQuery() : nullptr;
        // On failure the owner's map stays unchanged, so the next call tries again.
        if (!query) return nullptr;
        owned[this] = query;
        query->camera = this;
        // Listing the query on the camera lets the destructor delete it, and its link lets
        // UnlinkQuery erase it.
        queries.push_front(query);
        query->cameralink = queries.begin();
        return query;
    }

    // Frames compare as unsigned numbers: at frame 0 every query that was ever used
    // starts over, and a query never used is never stale.
    bool Camera::QueryHides(OcclusionQuery& query, const AABB& box, const unsigned int visible)
    {
        const unsigned int frame = world ? static_cast<unsigned int>(world->frame) : 0;
        // A query skipped for a frame holds a stale result. With lastframe 5 and frame 7, 5 < 6
        // resets it; with lastframe 6 it is kept.
        if (static_cast<unsigned int>(query.lastframe) < frame - 1) query.Reset();
        query.lastframe = static_cast<int>(frame);
        // A camera inside the box cannot have the box hidden from it, so the result is dropped and
        // the entity counts as visible.
        if (box.IntersectsPoint(GetPosition(true), 0))
        {
            query.Reset();
            return false;
        }
        const int state = query.GetState();
        // A query still waiting on its result is not queued again.
        if (state == OcclusionQuery::NotIssued || state == OcclusionQuery::Ready)
        {
            pendingqueries.push_back(&query);
            query.box = box;
        }
        // The result comes from an earlier issue, since this frame's draw happens later in
        // DrawOcclusionQueries. With visible = 1, a result of 0 samples hides the entity.
        return query.GetResult() < visible;
    }

    std::string Camera::GetClassName() { return "Camera"; }

    float Camera::GetZoom() { return zoom; }

    void Camera::SetZoom(const float value)
    {
        zoom = value;
        // fovtangent is the slope that UpdateFrustum, Project and UnProject scale by; it shrinks
        // as zoom grows.
        fovtangent = static_cast<float>(Math::Tan(45.0) / value);
    }

    // Inverse of GetFOV: zoom = 1/tan(fov/2), and fov = 2·atan(1/zoom).
    void Camera::SetFOV(const float fov) { SetZoom(static_cast<float>(1.0 / Math::Tan(fov / 2.0))); }

    float Camera::GetFOV() { return 2 * Math::ATan(1 / zoom); }

    void Camera::Write(Stream* stream)
    {
        Serialize(stream);
        // The field of view is stored rather than zoom. A reader must take the fields in this
        // order: entity data, FOV, clear colour, projection, draw and clear modes, range,
        // children.
        stream->WriteFloat(GetFOV());
        clearcolor.Serialize(stream);
        stream->WriteInt(projectionmode);
        stream->WriteInt(drawmode);
        stream->WriteInt(clearmode);
        range.Serialize(stream);
        SerializeChildren(stream);
    }

    void Camera::SetRenderMode(const int mode) { rendermode = mode; }
    int Camera::GetRenderMode() { return rendermode; }
    int Camera::GetLightingMode() { return lightingmode; }
    void Camera::SetLightingMode(const int mode) { lightingmode = mode; }
    void Camera::SetTextureMode(const int mode) { texturemode = mode; }
    void Camera::SetColorMode(const int mode) { colormode = mode; }
    void Camera::SetGridMode(const bool mode) { gridmode = mode; }
    void Camera::SetMotionBlurMode(const bool mode) { motionblurmode = mode; }
    void Camera::SetDebugEntityBoxesMode(const bool mode) { debugentityboxesmode = mode; }
    bool Camera::GetDebugEntityBoxesMode() { return debugentityboxesmode; }
    void Camera::SetDebugPhysicsMode(const bool mode) { debugphysicsmode = mode; }
    bool Camera::GetDebugPhysicsMode() { return debugphysicsmode; }
    void Camera::SetDebugNavigationMode(const bool mode) { debugnavigationmode = mode; }
    bool Camera::GetDebugNavigationMode() { return debugnavigationmode; }
    void Camera::SetDrawMode(const int mode) { drawmode = mode; }

    void Camera::SetDrawMode(const int first, const int second)
    {
        drawmodes[0] = first;
        drawmodes[1] = second;
    }

    void Camera::SetProjectionMode(const int mode) { projectionmode = mode; }
    int Camera::GetProjectionMode() { return projectionmode; }
    Vec2 Camera::GetRange() { return range; }
    void Camera::SetRange(const float nearrange, const float farrange) { range = Vec2(nearrange, farrange); }
    void Camera::SetClearColor(const float r, const float g, const float b, const float a) { clearcolor = Vec4(r, g, b, a); }
    void Camera::SetClearColor(const Vec4& color) { clearcolor = color; }
    Vec4 Camera::GetClearColor() { return clearcolor; }

    void Camera::SetViewport(const float x, const float y, const float width, const float height)
    {
        viewport = Vec4(x, y, width, height);
        // The flag tells a set viewport apart from the default value.
        viewportset = true;
    }

    Vec4 Camera::GetViewport() { return viewport; }

    void Camera::SetColorTable(Texture* texture)
    {
        SetHeld(colortable, texture);
    }

    // The queries issued are counted by the query step itself.
    void Camera::ResetStats() { cullingchecks = batchesdrawn = instancesdrawn = polygonsdrawn = octreenodesvisited = 0; }

    // Each surface is drawn in its own material's colour: one without a material is
    // white, never tinted by the surface drawn before it.
    void Camera::DrawNavMeshes()
    {
        NavMesh* const mesh = world ? world->navmesh : nullptr;
        if (!mesh) return;
        const int side = mesh->CountTilesPerSide();
        for (int x = 0; x < side; ++x)
        {
            for (int z = 0; z < side; ++z)
            {
                NavTile* const tile = mesh->GetTile(x, z);
                if (!tile) continue;
                for (Surface* const surface : tile->GetDebugSurfaces())
                {
                    Material* const material = surface->GetMaterial();
                    const Vec4 color = material ? material->GetColor(COLOR_DIFFUSE) : Vec4(1, 1, 1, 1);
                    // The identity matrix draws the tile's debug vertices as they stand; surfaces
                    // without a batch are skipped.
                    if (surface->batch) surface->batch->AddInstance(this, Mat4(), color, nullptr);
                }
            }
        }
    }

    // A back end without a pass of its own draws each query's box as a solid box.
    void Camera::DrawOcclusionQueries()
    {
        for (OcclusionQuery* const query : pendingqueries)
        {
            // Only the box's drawing falls inside Begin and End, so the query counts that box's
            // samples alone.
            query->Begin();
            DrawAABB(query->box, false);
            query->End();
        }
        queriesissued = static_cast<int>(pendingqueries.size());
        // Emptied so that QueryHides queues each query afresh every frame.
        pendingqueries.clear();
    }

    void Camera::DrawSortedObjects()
    {
        if (sortedobjects.empty()) return;
        // Taken out first: drawing an entry must not see the list it is drawn from.
        std::list<SortedObject> objects;
        objects.swap(sortedobjects);
        objects.sort(SortedObject::Compare);
        // With sortedpass true, an entity draws at once instead of adding itself to the list
        // again. Entries added meanwhile go into the emptied member list and wait for the next
        // call.
        for (const SortedObject& object : objects) object.entity->Draw(this, false, true);
    }

    // True means the entity is not drawn. The tests run cheapest first, so occlusion queries are
    // only made for entities that pass all the others.
    bool Camera::CullsEntity(Entity* entity)
    {
        ++cullingchecks;
        // The box must be current before it is tested; a dirty box could cull a moved entity.
        if (entity->recursiveaabbdirty) entity->UpdateAABB(RecursiveAABB);
        const AABB& box = entity->recursiveaabb;
        // The bounding sphere against the hull rejects most entities before the exact box test.
        if (!frustum->IntersectsPoint(box.center, box.radius)) return true;
        if (!frustum->IntersectsAABB(box)) return true;
        const float d = (box.center - GetPosition(true)).Length();
        switch (entity->viewrange)
        {
        case MaxViewRange:
            // Measured to the box centre with its radius as slack. With a far range of 1000 and a
            // radius of 10, an entity at 1005 is kept and one at 1011 is culled.
            if (d > range.y + box.radius) return true;
            break;
        case InfiniteViewRange: break;
        default:
            // Only the near, medium and far ranges have a distance of the world's.
            if (world && entity->viewrange >= 0 && entity->viewrange < 3 && d > world->viewrangedistances[entity->viewrange])
                return true;
            break;
        }
        return entity->OcclusionCulled(this);
    }

    void Camera::DrawBatches()
    {
        // The counters are passed so that the batches add their draws and instances to this
        // frame's stats.
        if (!batches.Empty()) batches.Draw(this, batchesdrawn, instancesdrawn);
    }

    // Matches the visitor signature of ForEachVisibleEntityDo; the extra object is unused.
    // Entities draw their children outside the sorted pass.
    void Camera::DrawEntity(Camera* camera, Entity* entity, Object*) { entity->Draw(camera, true, false); }

    void Camera::DetermineVisibleEntities()
    {
        if (world) world->ForEachVisibleEntityDo(this, DrawEntity, nullptr);
    }

    void Camera::UpdateFrustum()
    {
        Vec2 nearhalf;
        Vec2 farhalf;
        const float n = range.x;
        const float f = range.y;
        // In perspective the half extents grow with distance. With n = 0.1, f = 1000, aspect 2 and
        // fovtangent 1: near half (0.2, 0.1), far half (2000, 1000).
        if (projectionmode == Perspective)
        {
            nearhalf = Vec2(n * aspect * fovtangent, n * fovtangent);
            farhalf = Vec2(f * aspect * fovtangent, f * fovtangent);
        }
        else if (projectionmode == Orthographic)
        {
            Buffer* const target = Buffer::GetCurrent();
            // Without a render target, or in another projection mode, the hull keeps its last
            // shape.
            if (!target) return;
            // Both planes share one size. A target 800 wide at zoom 2 gives a half width of 200.
            nearhalf = farhalf = Vec2(static_cast<float>(target->GetWidth()) / zoom * 0.5f,
                                      static_cast<float>(target->GetHeight()) / zoom * 0.5f);
        }
        else
            return;
        for (const FrustumCorner& corner : FrustumCorners)
        {
            const Vec2& half = corner.far ? farhalf : nearhalf;
            const Vec3 local(corner.x * half.x, corner.y * half.y, corner.far ? f : n);
            // Corners are placed in camera space and moved to global space, so the hull tests
            // global boxes directly.
            frustum->SetVertex(corner.vertex, TFormPoint(local, this, nullptr));
        }
        frustum->Build();
        // The hull is rebuilt before the camera's own box follows it.
        UpdateAABB(GlobalAABB);
    }

    Vec3 Camera::Project(const Vec3& point)
    {
        float w = 0;
        float h = 0;
        // Without a target size the point comes back unchanged.
        if (!TargetSize(w, h)) return point;
        const Vec3 p = TFormPoint(point, nullptr, this);
        if (projectionmode == Perspective)
        {
            const float a = w / h;
            // x and y are pixels, with y growing downwards; z keeps the camera-space depth. With w
            // = 800, h = 600, fovtangent 1 and p = (1, 0, 2): a = 1.333, and x = 400 + 200/1.333 =
            // 550.
            return Vec3(w / 2 + (p.x / p.z * w * 0.5f) / a / fovtangent, h / 2 - (p.y / p.z * h * 0.5f) / fovtangent,
                        p.z);
        }
        if (projectionmode == Orthographic) return Vec3(p.x * zoom + w / 2, -p.y * zoom + h / 2, p.z);
        // Other projection modes return the camera-space point.
        return p;
    }

    Vec3 Camera::UnProject(const Vec3& screen)
    {
        float w = 0;
        float h = 0;
        if (!TargetSize(w, h)) return screen;
        // Pixels are mapped to x in ±aspect and y in ±1. screen.z is the camera-space depth, as
        // Project returns it.
        Vec3 p((screen.x - w / 2) / w * 2 * (w / h), (screen.y - h / 2) / h * 2, screen.z);
        if (projectionmode == Perspective)
        {
            // Inverse of Project's perspective case: (550, 300, 2) on an 800×600 target gives p.x
            // = 0.5, then 0.5·2·1 = 1.
            p.x = p.x * screen.z * fovtangent;
            p.y = -p.y * screen.z * fovtangent;
        }
        else if (projectionmode == Orthographic)
        {
            // Reduces to (screen.x - w/2)/zoom, undoing Project's p.x·zoom + w/2.
            p.x = p.x * h * 0.5f / zoom;
            p.y = -p.y * h * 0.5f / zoom;
        }
        return TFormPoint(p, this, nullptr);
    }

    bool Camera::Pick(const int x, const int y, PickInfo& pick, const float radius, const bool closest,
                      const int collisiontype)
    {
        // The ray runs from the near plane to the far plane through the pixel, so picks beyond the
        // far range are missed.
        const Vec3 a = UnProject(Vec3(static_cast<float>(x), static_cast<float>(y), range.x));
        const Vec3 b = UnProject(Vec3(static_cast<float>(x), static_cast<float>(y), range.y));
        // False when the camera is in no world.
        return world && world->Pick(a, b, pick, radius, closest, collisiontype);
    }
}
