/*
 * Models hold counted surfaces, are listed in their world's model list from construction to
 * leaving, and load through ModelFactory prototypes, which are cached per lowercased real path and
 * driver unless unmanaged. Instances share the source's factory and surfaces by taking holds;
 * copies own copied surfaces. Moving, rotating or scaling the surfaces refreshes the boxes and the
 * octree placement. Serialization writes the entity data, the surface count, each surface and then
 * the children, and reading expects that same order. Picking tests each surface in local space and
 * then falls back to, or finishes with, the entity's own pick.
 */
#include "Entities/Model.h"

#include <algorithm>
#include <cstdint>

#include "Assets/Asset.h"
#include "Entities/ModelFactory.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Geometry/PickInfo.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Physics/Shape.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        // The block reader makes models by their class id.
        [[maybe_unused]] const bool modelRegistered =
            (Object::RegisterFactory(Object::ModelClass, []() -> Object* { return Model::Create(); }), true);
    }

    // Models are lit, polygon-picked and count as one renderable entity by default.
    Model::Model()
    {
        classid = ModelClass;
        pickmode = PolygonPick;
        collisiontype = 1;
        lit = true;
        group = 1;
        renderable = true;
        renderableentitycount = 1;
        if (world)
        {
            // push_front followed by begin() gives the iterator of this entry, which the
            // destructor or LeaveWorld uses to erase it in constant time.
            world->models.push_front(this);
            modellink = world->models.begin();
        }
    }

    Model::~Model()
    {
        // Each surface carries one hold taken by Adopted or AddHold, so each is released exactly
        // once here.
        for (Surface* const surface : surfaces) surface->ReleaseHold();
        surfaces.clear();
        if (world) world->models.erase(modellink);
        if (factory) factory->ReleaseHold();
        factory = nullptr;
    }

    void Model::LeaveWorld()
    {
        if (world) world->models.erase(modellink);
        Entity::LeaveWorld();
    }

    // The driver decides the concrete model kind; without a current driver nothing is made.
    Model* Model::Create(Entity* parent)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        if (!graphics) return nullptr;
        Model* const model = graphics->CreateModel();
        if (parent) model->SetParent(parent, false);
        return model;
    }

    Model* Model::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        const std::string real = FileSystem::RealPath(path);
        // The lowercased key makes paths differing only in letter case share one cache entry.
        const std::string key = String::Lower(real);
        const bool managed = (flags & Asset::Unmanaged) == 0;
        bool other = false;
        ModelFactory* const cached = managed ? Asset::Cached<ModelFactory>(graphics, key, other) : nullptr;
        // A cache hit returns a new instance of the already-read prototype; the file is not read
        // again.
        if (cached) return static_cast<Model*>(cached->Instance());
        Entity* instance = nullptr;
        // When Cached reports other, no load is attempted and the failure line below is printed.
        if (graphics && !other)
        {
            ModelFactory* const factory = new ModelFactory;
            factory->graphicsdriver = graphics;
            factory->path = real;
            if (factory->Reload(flags)) instance = factory->Instance();
            // Only a factory that produced an instance is cached, so a failed read leaves no cache
            // entry.
            if (instance && managed) factory->Cache(graphics, key);
            factory->Release();
            // After the loader drops its own reference, a factory that made an instance must have
            // exactly one count left.
            Debug::Assert(!instance || factory->GetRefCount() == 1, "Assert failed.");
        }
        if (!instance) System::Print("Error: Failed to load model \"" + real + "\".");
        return static_cast<Model*>(instance);
    }

    Model* Model::Load(Stream* stream, const int flags)
    {
        // A null stream or a missing driver returns null without a failure line, and the result is
        // never cached.
        if (!stream || !GraphicsDriver::GetCurrent()) return nullptr;
        ModelFactory* const factory = new ModelFactory;
        Entity* const instance = factory->Reload(stream, flags) ? factory->Instance() : nullptr;
        factory->Release();
        return static_cast<Model*>(instance);
    }

    Surface* Model::AddSurface()
    {
        if (!GraphicsDriver::GetCurrent())
        {
            System::Print("Graphics driver does not exist.");
            return nullptr;
        }
        // The new surface enters the list with the model's one hold, which the destructor
        // releases.
        Surface* const surface = Adopted(Surface::Create());
        surfaces.push_back(surface);
        return surface;
    }

    int Model::CountSurfaces() { return static_cast<int>(surfaces.size()); }

    Surface* Model::GetSurface(const int index)
    {
        // Valid indices run from 0 to CountSurfaces() - 1.
        if (index < 0 || index > CountSurfaces() - 1) Debug::Error("Surface index out of range.");
        return surfaces[index];
    }

    Surface* Model::FindSurface(Material* material, Texture* lightmap)
    {
        for (Surface* const surface : surfaces)
        {
            // The first surface matching both pointers wins; a null lightmap matches only surfaces
            // without one.
            if (surface->GetMaterial() == material && surface->lightmap == lightmap) return surface;
        }
        return nullptr;
    }

    void Model::FlipNormals()
    {
        for (Surface* const surface : surfaces) surface->FlipNormals();
    }

    void Model::SurfacesMoved()
    {
        // The local box is rebuilt from the surfaces before the global one; the octree placement
        // is refreshed lazily.
        UpdateAABB(LocalAABB | GlobalAABB);
        UpdateOctreeNode(false);
    }

    void Model::TranslateSurfaces(const float x, const float y, const float z)
    {
        // An instance shares its surfaces, so this moves them for the source and for every other
        // instance as well.
        for (Surface* const surface : surfaces) surface->Translate(x, y, z);
        SurfacesMoved();
    }

    void Model::RotateSurfaces(const float pitch, const float yaw, const float roll)
    {
        for (Surface* const surface : surfaces) surface->Rotate(pitch, yaw, roll);
        SurfacesMoved();
    }

    void Model::BuildShape()
    {
        if (!graphicsdriver) return;
        Surface* const all = graphicsdriver->CreateSurface();
        // Each surface is appended with the identity matrix, so the mesh lies in the model's local
        // space.
        for (Surface* const surface : surfaces) surface->Add(all, Mat4());
        Shape* const made = Shape::PolyMesh(all);
        // When no mesh is made, the current shape stays; the temporary surface and the made shape
        // are released either way.
        if (made)
        {
            SetShape(made);
            made->Release();
        }
        all->Release();
    }

    void Model::ScaleSurfaces(const float x, const float y, const float z)
    {
        for (Surface* const surface : surfaces) surface->Scale(x, y, z);
        SurfacesMoved();
    }

    std::string Model::GetClassName() { return "Model"; }

    void Model::SetMaterial(Material* const m, const bool recursive)
    {
        for (Surface* const surface : surfaces) surface->SetMaterial(m);
        Entity::SetMaterial(m, recursive);
    }

    Entity* Model::Duplicate(const int mode, const bool recursive)
    {
        // Mode 1 copies and mode 0 instances; with no driver no model is made and null is
        // returned.
        Model* const model = Create(nullptr);
        if (!model) return nullptr;
        return Copied(this, model, [&] {
            CopyTo(model, mode);
            if (recursive) CopyKids(model, mode);
        });
    }

    Entity* Model::Copy(const bool recursive) { return Duplicate(1, recursive); }

    Entity* Model::Instance(const bool recursive) { return Duplicate(0, recursive); }

    void Model::CopyTo(Model* target, const int mode)
    {
        // Instances take a hold on the factory and on each surface and share the same pointers: a
        // source with three surfaces gives the target those three, each with one more hold.
        if (mode == 0)
        {
            if (factory)
            {
                factory->AddHold();
                target->factory = factory;
            }
            for (Surface* const surface : surfaces)
            {
                surface->AddHold();
                target->surfaces.push_back(surface);
            }
        }
        else
        {
            // A copy gets a new adopted surface for each one and does not take the factory.
            for (Surface* const surface : surfaces) target->surfaces.push_back(Adopted(surface->Copy()));
        }
        Entity::CopyTo(target, mode);
    }

    // The surfaces are taken into the target's space: Inverse(target) × this, since a
    // product applies its right factor first.
    void Model::Collapse(Model* target)
    {
        if (target)
        {
            // A surface added with m lands where it was in the world once it sits under the
            // target's matrix.
            const Mat4 m = target->mat.Inverse() * mat;
            for (Surface* const surface : surfaces)
            {
                Surface* merged = target->FindSurface(surface->GetMaterial(), nullptr);
                if (!merged)
                {
                    // Surfaces are merged by material alone; a new one is added when the target
                    // has none with that material, and is skipped when no driver can make it.
                    merged = target->AddSurface();
                    if (!merged) continue;
                    merged->SetMaterial(surface->GetMaterial());
                }
                surface->Add(merged, m);
            }
        }
        else
        {
            // With no target the model collapses onto itself and its surfaces stay as they are.
            target = this;
        }
        Entity::Collapse(target);
        UpdateAABB(LocalAABB | GlobalAABB);
    }

    Stream* Model::Serialize(Stream* stream)
    {
        Entity::Serialize(stream);
        stream->WriteInt(CountSurfaces());
        for (Surface* const surface : surfaces) surface->Serialize(stream);
        SerializeChildren(stream);
        return stream;
    }

    void Model::Deserialize(Stream* stream)
    {
        // The least a surface block takes: its array count and its index flag.
        const int smallestsurface = 8;
        Entity::Deserialize(stream);
        // The surface count needs four bytes; when they are missing, nothing further is read.
        if (!ReadFits(stream, 4)) return;
        const int count = stream->ReadInt();
        // The count is compared in 64-bit arithmetic with the bytes left divided by 8: with 100
        // bytes left, at most 12 surfaces fit, so a count of 13 or a negative count marks the read
        // as damaged.
        if (count < 0 || count > (static_cast<int64_t>(stream->GetSize()) - stream->GetPos()) / smallestsurface)
            readdamaged = true;
        for (int i = 0; i < count && !readdamaged; ++i)
        {
            Surface* const surface = AddSurface();
            if (!surface) return;
            surface->Deserialize(stream);
        }
        // Children follow the surfaces in the stream, so they are read only after every surface
        // has been read intact.
        if (!readdamaged) DeserializeChildren(stream);
    }

    bool Model::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                     const bool recursive, const int collisiontype)
    {
        // Other pick modes, and collision type -1 on a model outside group 1, use the entity's own
        // pick.
        if (pickmode != PolygonPick || (collisiontype == -1 && group != 1))
            return Entity::Pick(p0, p1, pick, radius, closest, recursive, collisiontype);
        const Vec3 a = TFormPoint(p0, nullptr, this);
        Vec3 b = TFormPoint(p1, nullptr, this);
        Vec3 r(0, 0, 0);
        if (radius != 0)
        {
            const Vec3 s = mat.GetScale();
            // The radius is scaled per axis into local space: a radius of 1 with scale (2, 2, 4)
            // becomes (0.5, 0.5, 0.25).
            r = Vec3(radius / s.x, radius / s.y, radius / s.z);
        }
        bool hit = false;
        for (Surface* const surface : surfaces)
        {
            Material* const material = surface->GetMaterial();
            // With collision type -1, surfaces whose material has its shadow mode off are not hit.
            if (collisiontype == -1 && material && !material->GetShadowMode()) continue;
            if (!surface->Pick(a, b, pick, r, closest)) continue;
            pick.entity = this;
            pick.surface = surface;
            hit = true;
            if (!closest) break;
            // Cutting the segment at the hit means later surfaces can only report a nearer point;
            // without closest, the first hit ends the loop.
            b = PickInfo::Cut(a, b, pick.position);
        }
        if (!hit) return Entity::Pick(p0, p1, pick, radius, closest, recursive, collisiontype);
        // The hit is carried back from local space to global space.
        pick.position = TFormPoint(pick.position, this, nullptr);
        pick.normal = TFormNormal(pick.normal.x, pick.normal.y, pick.normal.z, this, nullptr);
        // The segment is cut at the surface hit, so anything this second entity pick finds lies
        // nearer; its result is ignored and the surface hit still counts.
        if (closest) Entity::Pick(p0, PickInfo::Cut(p0, p1, pick.position), pick, radius, closest, recursive, 0);
        return true;
    }

    void Model::UpdateAABB(const int flags)
    {
        // With no surfaces, the entity's own local box is used.
        if ((flags & LocalAABB) && surfaces.empty()) Entity::UpdateAABB(LocalAABB);
        if ((flags & LocalAABB) && !surfaces.empty())
        {
            bool first = true;
            for (Surface* const surface : surfaces)
            {
                if (surface->boundsdirty) surface->UpdateAABB();
                const AABB box = surface->GetAABB();
                if (first)
                {
                    localaabb = box;
                    first = false;
                    continue;
                }
                // The box grows to the union of the surface boxes: x ranges 0..1 and -2..0.5 give
                // -2..1.
                localaabb.min = Vec3(std::min(localaabb.min.x, box.min.x), std::min(localaabb.min.y, box.min.y),
                                     std::min(localaabb.min.z, box.min.z));
                localaabb.max = Vec3(std::max(localaabb.max.x, box.max.x), std::max(localaabb.max.y, box.max.y),
                                     std::max(localaabb.max.z, box.max.z));
            }
            localaabb.Update();
        }
        // The remaining flags go to the entity, after the local box they derive from has been
        // rebuilt.
        if (flags & ~LocalAABB) Entity::UpdateAABB(flags & ~LocalAABB);
    }
}
