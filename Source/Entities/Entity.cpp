#include "Entities/Entity.h"

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <unordered_set>

#include "Assets/Asset.h"
#include "Components/Component.h"
#include "Components/ComponentBase.h"
#include "Entities/Bone.h"
#include "Entities/Camera.h"
#include "Entities/Chunk.h"
#include "Entities/EntityHeap.h"
#include "Entities/EntitySounds.h"
#include "Entities/Light.h"
#include "Entities/Model.h"
#include "Foundation/Debug.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Geometry/PickInfo.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/OcclusionQuery.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Math/dVec3.h"
#include "Navigation/NavMesh.h"
#include "Physics/Body.h"
#include "Physics/CharacterController.h"
#include "Physics/Joint.h"
#include "Physics/Collision.h"
#include "Physics/PhysicsDriver.h"
#include "Physics/PhysicsInput.h"
#include "Physics/Shape.h"
#include "Script/BoundObjects.h"
#include "Script/Interpreter.h"
#include "Script/LuaHeaders.h"
#include "Script/StackGuard.h"
#include "World/OctreeNode.h"
#include "World/World.h"

namespace Veltrane
{
    namespace
    {
        const Mat4& SpaceOf(Entity* entity) { return entity ? entity->mat : IDENTITY; }

        // The conversions of the math layer read an entity's global matrix through this.
        [[maybe_unused]] const bool matrixseam =
            (Transform::EntityMatrix = [](Entity* entity) -> const Mat4* { return &entity->mat; }, true);

        Quat QuaternionOf(Mat4 m) { return m.GetQuaternion(); }

        // Swaps the rows of the matrix so that the named axis takes the place of z (and
        // back again: the swap undoes itself).
        void SwapAxis(Mat4& m, const int axis)
        {
            if (axis == 0)
            {
                std::swap(m.i, m.k);
                m.j = m.j * -1.0f;
            }
            else if (axis == 1)
            {
                std::swap(m.j, m.k);
                m.i = m.i * -1.0f;
            }
        }

        // Stores the value under the key of the object, through its metatable as a
        // script's assignment would: run protected, since a key that names a field of
        // the binding raises an error for a value of the wrong kind.
        int StoreField(lua_State* L)
        {
            lua_settable(L, 1);
            return 0;
        }

        void Widen(AABB& box, const AABB& other)
        {
            box.min = Math::Min(box.min, other.min);
            box.max = Math::Max(box.max, other.max);
        }

        // A recursive copy under way. When the tree has script components, every entity
        // of it and its copy, so that a property naming an entity of the tree names that
        // entity's copy once the whole tree is copied; both are kept meanwhile, as a
        // component's link may run scripts.
        struct TreeCopy
        {
            bool scripted = false;
            std::map<Object*, Object*> renamed;
            Keepable::KeepList kept;
            // The copies made so far: a copy into the tree's own subtree joins it before the
            // level below is copied, and is not copied again there.
            std::unordered_set<Entity*> made;

            void Add(Entity* source, Entity* copy)
            {
                renamed[source] = copy;
                kept.Add(source);
                kept.Add(copy);
            }
        };
        TreeCopy* treecopy = nullptr;

        // The entity whose child record is being read.
        Entity* readparent = nullptr;

        bool Scripted(Entity* entity)
        {
            if (!entity->components.empty()) return true;
            for (Entity* const child : entity->kids)
                if (Scripted(child)) return true;
            return false;
        }
    }

    Vec3 TFormPoint(const Vec3& p, Entity* src, Entity* dst) { return TFormPoint(p, SpaceOf(src), SpaceOf(dst)); }
    Vec3 TFormPoint(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return TFormPoint(Vec3(x, y, z), src, dst);
    }
    Vec3 TFormVector(const Vec3& v, Entity* src, Entity* dst) { return TFormVector(v, SpaceOf(src), SpaceOf(dst)); }
    Vec3 TFormVector(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return TFormVector(Vec3(x, y, z), src, dst);
    }
    Vec3 TFormNormal(const float x, const float y, const float z, Entity* src, Entity* dst)
    {
        return TFormNormal(Vec3(x, y, z), SpaceOf(src), SpaceOf(dst));
    }
    Vec3 TFormRotation(const float pitch, const float yaw, const float roll, Entity* src, Entity* dst)
    {
        return TFormRotation(pitch, yaw, roll, SpaceOf(src), SpaceOf(dst));
    }
    Quat TFormRotation(const Quat& q, Entity* src, Entity* dst) { return TFormRotation(q, SpaceOf(src), SpaceOf(dst)); }
    Quat TFormQuaternion(const Quat& q, Entity* src, Entity* dst)
    {
        return TFormQuaternion(q, SpaceOf(src), SpaceOf(dst));
    }

    // The address sanitizer watches only the ordinary heap: under it entities stay
    // there, so that their misuse and leaks are still seen.
    void* Entity::operator new(const std::size_t size)
    {
#if defined(__SANITIZE_ADDRESS__)
        return ::operator new(size);
#else
        return EntityHeap::Allocate(size);
#endif
    }

    void Entity::operator delete(void* block, const std::size_t size)
    {
#if defined(__SANITIZE_ADDRESS__)
        ::operator delete(block, size);
#else
        EntityHeap::Free(block, size);
#endif
    }

    Entity::Entity()
    {
        driver = GraphicsDriver::GetCurrent();
        world = World::GetCurrent();
        if (world) world->entities.PushFront(this, worldlink);
        graphicsdriver = GraphicsDriver::GetCurrent();
        physicsdriver = PhysicsDriver::GetCurrent();
        if (world)
        {
            if (physicsdriver)
            {
                body = physicsdriver->CreateBody();
                body->entity = this;
                body->SetCollisionType(collisiontype);
            }
            world->updateworldentities.PushFront(this, updateworldlink);
            world->updatephysicsentities.PushFront(this, updatephysicslink);
            world->postrenderentities.PushFront(this, postrenderlink);
        }
        Entity::UpdateOctreeNode(false);
    }

    Entity::~Entity()
    {
        // Out of the parent's children first, its global transform kept for the children
        // it lets go: whatever this destruction ends (a joint whose end lies below, and
        // with it the joint's own children) no longer finds this entity among its
        // children, and releases nothing of it a second time.
        if (parent) Detach(true);
        DeleteCharacterController();
        ReleaseBones(0);
        ReleaseSources();
        LeaveWorkLists();
        animationkeys.clear();
        // Each follower's Stop takes it out of the list.
        while (!followers.empty()) followers.front()->Stop();
        ClearLighting();
        OcclusionQuery::DeleteAll(occlusionqueries);
        DeleteJoints();
        navtiles.clear();
        if (body) body->Free();
        body = nullptr;
        if (shape) shape->ReleaseHold();
        shape = nullptr;
        if (material) material->ReleaseHold();
        material = nullptr;
        RemoveOctreeNode();
        // A child's "Delete" may reparent or release its siblings: each child still here
        // is released once, until none is left.
        while (CountChildren() > 0)
        {
            Entity* const child = GetChild(0);
            child->SetParent(nullptr, true);
            child->Release();
        }
        RemoveOctreeNode();
        if (world)
        {
            if (navigationmode && world->navmesh) world->navmesh->InvalidateTiles(aabb);
            if (navigationqueued) world->navigationqueue.Erase(navigationqueuelink);
            world->entities.Erase(worldlink);
            if (octreequeued) world->octreequeue.Erase(octreequeuelink);
        }
        navigationqueued = octreequeued = false;
        world = nullptr;
        // The prefab's last instance ends its prototype, whose scripts may walk or pick in
        // the world this entity has left by now: its queued place is not taken up again.
        if (prefabhold) prefabhold->ReleaseHold();
        prefabhold = nullptr;
        life.reset();
        for (const auto& entry : components) entry.second->ReleaseHold();
        components.clear();
        PickInfo::Forget(this);
    }

    // A joint dies with either of its entities, at once: it forgets this one first, so
    // that it leaves only the other entity's list.
    void Entity::DeleteJoints()
    {
        const std::list<Joint*> attached = std::move(joints);
        joints.clear();
        for (Joint* const joint : attached)
        {
            joint->Forget(this);
            joint->Free();
        }
    }

    void Entity::DeleteCharacterController()
    {
        delete charactercontroller;
        charactercontroller = nullptr;
    }

    void Entity::PlaceCharacter()
    {
        if (!charactercontroller) return;
        const Vec3 feet = mat.GetTranslation();
        charactercontroller->SetPosition(feet.x, feet.y, feet.z);
    }

    void Entity::LeaveWorkLists()
    {
        if (!world) return;
        if (inupdateworldlist) world->updateworldentities.Erase(updateworldlink);
        if (inupdatephysicslist) world->updatephysicsentities.Erase(updatephysicslink);
        if (inpostrenderlist) world->postrenderentities.Erase(postrenderlink);
        inupdateworldlist = inupdatephysicslist = inpostrenderlist = false;
    }

    void Entity::LeaveWorld()
    {
        if (!world) return;
        LeaveWorkLists();
        RemoveOctreeNode();
        if (octreequeued) world->octreequeue.Erase(octreequeuelink);
        if (navigationqueued) world->navigationqueue.Erase(navigationqueuelink);
        world->entities.Erase(worldlink);
        octreequeued = navigationqueued = false;
        if (body) body->Free();
        body = nullptr;
        if (charactercontroller) charactercontroller->LeaveWorld();
        world = nullptr;
    }

    void Entity::Free() { Discard(); }

    // Every component hears "Delete", whatever another one's releases.
    void Entity::Retire()
    {
        CallComponents([](Component* component) { return component->CallFunction("Delete", nullptr); }, false);
        life.reset();
        for (const auto& entry : components) entry.second->Leave();
    }

    // Hierarchy

    void Entity::SetParent(Entity* newparent, const bool global)
    {
        if (newparent == this) Debug::Error("Cannot parent an entity to itself.");
        if (newparent == parent) return;
        for (Entity* ancestor = newparent; ancestor; ancestor = ancestor->parent)
        {
            if (ancestor == this) Debug::Error("Cannot parent an entity to its own descendant.");
        }
        if (parent) Detach(global);
        if (newparent) Attach(newparent, global);
        // Keeping the local transform moves the entity: its box, body and placement
        // must follow its new global matrix, not only its children.
        if (global)
            UpdateKids();
        else
            UpdateMatrix();
        UpdateOctreeNode(false);
    }

    void Entity::Detach(const bool global)
    {
        Entity* const old = parent;
        if (lightcount > 0) old->IncrementLightCount(-lightcount);
        old->IncrementRenderableEntityCount(-renderableentitycount);
        old->InvalidateRecursiveAABB();
        old->kids.erase(parentlink);
        parent = nullptr;
        if (global)
            UpdateLocalOrientation();
        else
            UpdateGlobalOrientation();
    }

    void Entity::Attach(Entity* newparent, const bool global)
    {
        parent = newparent;
        if (lightcount > 0) newparent->IncrementLightCount(lightcount);
        newparent->IncrementRenderableEntityCount(renderableentitycount);
        newparent->InvalidateRecursiveAABB();
        newparent->kids.push_front(this);
        parentlink = newparent->kids.begin();
        if (global)
            UpdateLocalOrientation();
        else
            UpdateGlobalOrientation();
    }

    Entity* Entity::GetParent() { return parent; }

    int Entity::CountChildren() { return static_cast<int>(kids.size()); }

    Entity* Entity::GetChild(const int index)
    {
        if (index < 0 || index >= CountChildren()) Debug::Error("Child index out of range.");
        return kids.At(index);
    }

    Entity* Entity::FindChild(const std::string& name)
    {
        for (Entity* const child : kids)
        {
            if (child->GetKeyValue("name", "") == name) return child;
            if (Entity* const found = child->FindChild(name)) return found;
        }
        return nullptr;
    }

    void Entity::IncrementLightCount(const int n)
    {
        lightcount += n;
        if (parent) parent->IncrementLightCount(n);
    }

    // Animation

    int Entity::CountAnimations() { return static_cast<int>(animationkeys.size()); }

    int Entity::GetAnimationLength(const int sequence, const bool stored)
    {
        if (sequence < 0 || sequence >= CountAnimations() || static_cast<size_t>(sequence) >= animationlengths.size())
            Debug::Error("Index out of range.");
        return stored ? animationlengths[sequence] : static_cast<int>(animationkeys[sequence].size() / 7);
    }

    Vec3 Entity::KeyPosition(const std::vector<float>& keys, const int frame) const
    {
        const float* const key = &keys[7 * static_cast<size_t>(frame)];
        return Vec3(key[0], key[1], key[2]);
    }

    Quat Entity::KeyQuaternion(const std::vector<float>& keys, const int frame) const
    {
        const float* const key = &keys[7 * static_cast<size_t>(frame)];
        return Quat(key[3], key[4], key[5], key[6]);
    }

    Mat4 Entity::GetAnimationFrame(const int frame, const int sequence)
    {
        Mat4 m;
        // Lengths may be stated beyond the frames kept, and scripts loop up to them.
        if (sequence < 0 || sequence >= CountAnimations() || frame < 0 ||
            static_cast<size_t>(frame) >= animationkeys[sequence].size() / 7)
            return m;
        m.MakeRotation(KeyQuaternion(animationkeys[sequence], frame));
        const Vec3 p = KeyPosition(animationkeys[sequence], frame);
        m.t = Vec4(p.x, p.y, p.z, 1);
        return m;
    }

    void Entity::SetAnimationFrame(const double& time, const float blend, const int sequence, const bool recursive)
    {
        const int frames = sequence >= 0 && sequence < CountAnimations()
                               ? static_cast<int>(animationkeys[sequence].size() / 7)
                               : 0;
        if (frames > 0 && blend > 0)
        {
            const std::vector<float>& keys = animationkeys[sequence];
            float f = static_cast<float>(Math::Mod(time, frames));
            // NaN, huge times and a remainder rounded up to the count would index past the keys.
            if (!(f >= 0 && f < frames)) f = 0;
            const int i0 = static_cast<int>(std::floor(f));
            int i1 = static_cast<int>(std::ceil(f));
            const float w = f - static_cast<float>(i0);
            if (i1 > frames - 1) i1 = 0;
            Vec3 p = KeyPosition(keys, i0) * (1 - w) + KeyPosition(keys, i1) * w;
            Quat q = KeyQuaternion(keys, i0).Slerp(KeyQuaternion(keys, i1), w);
            if (blend < 1)
            {
                p = position * (1 - blend) + p * blend;
                q = quaternion.Slerp(q, blend);
            }
            position = p;
            quaternion = q;
            rotation = Vec3(q);
        }
        if (recursive)
        {
            for (Entity* const child : std::vector<Entity*>(kids.begin(), kids.end()))
            {
                const bool locked = child->matrixlocked;
                child->matrixlocked = true;
                child->SetAnimationFrame(time, blend, sequence, true);
                child->matrixlocked = locked;
            }
        }
        if (!matrixlocked) UpdateMatrix();
    }

    int Entity::ExtractAnimationSequence(const int sequence, const int start, const int length)
    {
        if (sequence < 0 || sequence >= CountAnimations()) return -1;
        std::vector<float> extract;
        const std::vector<float>& source = animationkeys[sequence];
        const int64_t frames = static_cast<int64_t>(source.size() / 7);
        const int64_t end = std::min(static_cast<int64_t>(start) + length, frames);
        if (start >= 0 && start < end)
            extract.assign(source.begin() + 7 * static_cast<ptrdiff_t>(start), source.begin() + 7 * static_cast<ptrdiff_t>(end));
        animationkeys.push_back(std::move(extract));
        animationlengths.resize(animationkeys.size() - 1, 0);
        animationlengths.push_back(length);
        ForEachChild(true, [&](Entity* child) { child->ExtractAnimationSequence(sequence, start, length); });
        return CountAnimations() - 1;
    }

    void Entity::RemoveAnimationSequence(const int sequence)
    {
        Debug::Assert(sequence >= 0, "Assert failed.");
        if (sequence < CountAnimations())
        {
            animationkeys.erase(animationkeys.begin() + sequence);
            if (static_cast<size_t>(sequence) < animationlengths.size())
                animationlengths.erase(animationlengths.begin() + sequence);
        }
        ForEachChild(true, [&](Entity* child) { child->RemoveAnimationSequence(sequence); });
    }

    void Entity::CopyAnimations(Entity* source)
    {
        if (!source) return;
        // Counted before growing: the source may be this entity.
        const size_t count = animationkeys.size();
        const size_t sequences = source->animationkeys.size();
        const size_t lengths = source->animationlengths.size();
        animationkeys.resize(count + sequences);
        animationlengths.resize(animationlengths.size() + lengths, 0);
        for (size_t r = 0; r < sequences; ++r)
        {
            animationkeys[count + r] = source->animationkeys[r];
            if (r < lengths && count + r < animationlengths.size()) animationlengths[count + r] = source->animationlengths[r];
        }
        auto from = source->kids.begin();
        for (auto to = kids.begin(); to != kids.end() && from != source->kids.end(); ++to, ++from)
            (*to)->CopyAnimations(*from);
    }

    int Entity::LoadAnimation(const std::string& path)
    {
        Model* const loaded = Model::Load(path, Asset::Unmanaged);
        if (!loaded) return -1;
        CopyAnimations(loaded);
        loaded->Free();
        return CountAnimations() - 1;
    }

    void Entity::ReleaseBones(const size_t from)
    {
        for (size_t i = from; i < bones.size(); ++i)
        {
            if (bones[i] && bones[i]->fileroot == this) bones[i]->fileroot = nullptr;
        }
        if (from < bones.size()) bones.resize(from);
    }

    Bone* Entity::GetBone(const int index)
    {
        if (index < 0 || index >= static_cast<int>(bones.size())) return nullptr;
        return bones[index];
    }

    void Entity::PopulateFileRootBoneArray(Entity* root)
    {
        if (isfileroot) return;
        for (Entity* const child : kids) child->PopulateFileRootBoneArray(root);
    }

    Entity* Entity::GetFileRoot()
    {
        for (Entity* entity = this; entity; entity = entity->parent)
        {
            if (entity->isfileroot) return entity;
            if (!entity->loadedfromfile) return nullptr;
        }
        return nullptr;
    }

    void Entity::Collapse(Model* target)
    {
        ForEachChild(true, [target](Entity* child) { child->Collapse(target); });
        for (int n = CountChildren(); n > 0; --n)
        {
            if (CountChildren() > 0) GetChild(0)->Free();
        }
    }

    // The entity file

    int Entity::readnesting = 0;
    bool Entity::readdamaged = false;

    namespace
    {
        // The local matrix and the local box.
        const int EntityBlock = 64 + 24;

        int64_t BytesLeft(Stream* stream) { return static_cast<int64_t>(stream->GetSize()) - stream->GetPos(); }
    }

    // The typed reads give zeros past the end: a file cut short would read as a whole
    // one of other values.
    bool Entity::ReadFits(Stream* stream, const int64_t bytes)
    {
        if (!readdamaged && BytesLeft(stream) < bytes) readdamaged = true;
        return !readdamaged;
    }

    bool Entity::Save(const std::string& path, const bool)
    {
        Stream* const file = FileSystem::WriteFile(path);
        if (!file) return false;
        for (const char* const letter : {"M", "D", "L"}) file->WriteUChar(static_cast<unsigned char>(String::Asc(letter)));
        file->WriteUChar(0);
        file->WriteInt(0);
        file->WriteInt(GetClass());
        Serialize(file);
        return FileSystem::CloseFile(file);
    }

    Stream* Entity::Serialize(Stream* stream)
    {
        Mat4 local;
        local.MakeTransRotScale(position, quaternion, scale);
        local.Serialize(stream);
        localaabb.Serialize(stream);
        return stream;
    }

    void Entity::Deserialize(Stream* stream)
    {
        if (!ReadFits(stream, EntityBlock)) return;
        mat.Deserialize(stream);
        UpdateLocalOrientation();
        localaabb.Deserialize(stream);
    }

    void Entity::SerializeChildren(Stream* stream)
    {
        stream->WriteInt(CountChildren());
        for (Entity* const child : kids)
        {
            stream->WriteInt(child->GetClass());
            child->Serialize(stream);
        }
    }

    void Entity::DeserializeChildren(Stream* stream)
    {
        // A child joins its parent before its own children are read, so that a deep tree
        // sets each matrix once instead of once for every level above it.
        if (readparent)
        {
            Entity* const joined = readparent;
            readparent = nullptr;
            SetParent(joined, false);
        }
        if (!ReadFits(stream, 4)) return;
        const int count = stream->ReadInt();
        if (count < 0 || count > BytesLeft(stream) / SmallestRecord || (count > 0 && readnesting >= Chunk::MaxNesting))
            readdamaged = true;
        if (readdamaged) return;
        ++readnesting;
        // A class id is read only where a whole record can follow it: an unknown one there
        // names a class, not the end of the file.
        for (int i = 0; i < count && ReadFits(stream, SmallestRecord); ++i)
        {
            readparent = this;
            Entity* const child = static_cast<Entity*>(Object::CreateAndDeserialize(stream));
            readparent = nullptr;
            if (child && child->parent != this) child->SetParent(this, false);
        }
        --readnesting;
    }

    float Entity::GetDistanceToEntity(Entity* other)
    {
        return GetPosition(true).DistanceToPoint(other->GetPosition(true));
    }

    // Transforms

    Vec3 Entity::GetPosition(const bool global) { return global ? mat.GetTranslation() : position; }

    Vec3 Entity::GetRotation(const bool global)
    {
        if (!global) return rotation;
        Mat4 m = mat;
        return m.GetRotation();
    }

    Vec3 Entity::GetScale(const bool global) { return global ? mat.GetScale() : scale; }

    Quat Entity::GetQuaternion(const bool global) { return global ? QuaternionOf(mat) : quaternion; }

    Mat4 Entity::GetMatrix(const bool global)
    {
        if (global) return mat;
        Mat4 local;
        local.MakeTransRotScale(position, quaternion, scale);
        return local;
    }

    void Entity::SetPosition(const Vec3& p, const bool global) { SetPosition(p.x, p.y, p.z, global); }

    void Entity::SetPosition(const float x, const float y, const float z, const bool global)
    {
        position = global ? TFormPoint(x, y, z, nullptr, parent) : Vec3(x, y, z);
        if (!matrixlocked) UpdateMatrix();
        PlaceCharacter();
    }

    void Entity::SetRotation(const Vec3& r, const bool global) { SetRotation(r.x, r.y, r.z, global); }

    void Entity::SetRotation(const float pitch, const float yaw, const float roll, const bool global)
    {
        if (global)
        {
            rotation = TFormRotation(static_cast<float>(Math::Mod(pitch, 360)), static_cast<float>(Math::Mod(yaw, 360)),
                                     static_cast<float>(Math::Mod(roll, 360)), nullptr, parent);
        }
        else
        {
            rotation = Vec3(pitch, yaw, roll);
        }
        quaternion = Quat(rotation);
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::SetRotation(const Quat& q, const bool global)
    {
        if (global) return SetQuaternion(q, true);
        quaternion = q;
        rotation = Vec3(quaternion);
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::SetQuaternion(const Quat& q, const bool global)
    {
        if (global)
        {
            mat.SetRotation(q);
            SetMatrix(mat, true);
            return;
        }
        quaternion = q;
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::SetScale(const float s) { SetScale(s, s, s); }

    void Entity::SetScale(const Vec3& s) { SetScale(s.x, s.y, s.z); }

    void Entity::SetScale(const float x, const float y, const float z)
    {
        scale = Vec3(x, y, z);
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::SetMatrix(const Mat4& m, const bool global)
    {
        const bool locked = matrixlocked;
        mat = m;
        if (global)
        {
            UpdateLocalOrientation();
        }
        else
        {
            position = mat.GetTranslation();
            quaternion = QuaternionOf(mat);
            scale = mat.GetScale();
            rotation = Vec3(quaternion);
            UpdateGlobalOrientation();
        }
        matrixlocked = true;
        lightingdirty = true;
        UpdateKids();
        matrixlocked = locked;
        UpdateAABB(GlobalAABB);
        InvalidateRecursiveAABB();
        UpdateOctreeNode(false);
        if (body && !followingbody) body->SetMatrix(mat);
        UpdateNavigation();
        PlaceCharacter();
        // A matrix set at once is a move too: the voices must not stay behind.
        UpdateActiveSources();
    }

    void Entity::Translate(const float x, const float y, const float z, const bool global)
    {
        const dVec3 p = dVec3(GetPosition(global)) + dVec3(x, y, z);
        SetPosition(Vec3(p), global);
    }

    void Entity::Move(const Vec3& offset, const bool global) { Move(offset.x, offset.y, offset.z, global); }

    void Entity::Move(const float x, const float y, const float z, const bool global)
    {
        if (x == 0 && y == 0 && z == 0) return;
        if (global)
        {
            Vec3 d(x, y, z);
            const float length = d.Length();
            d = d.Normalize();
            d = TFormNormal(d.x, d.y, d.z, this, nullptr) * length;
            mat.t.x += d.x;
            mat.t.y += d.y;
            mat.t.z += d.z;
            position = TFormPoint(mat.GetTranslation(), nullptr, parent);
        }
        else
        {
            position += TFormVector(x, y, z, this, parent);
        }
        UpdateMatrix();
        PlaceCharacter();
    }

    void Entity::Turn(const Vec3& angles, const bool global) { Turn(angles.x, angles.y, angles.z, global); }

    void Entity::Turn(const float pitch, const float yaw, const float roll, const bool global)
    {
        if (pitch == 0 && yaw == 0 && roll == 0) return;
        const Quat turn(Vec3(pitch, yaw, roll));
        if (global)
        {
            const Vec3 s = mat.GetScale();
            Mat4 r;
            r.MakeRotation(turn);
            mat = r * mat.Normalize();
            quaternion = QuaternionOf(mat);
            if (parent) quaternion = TFormRotation(quaternion, nullptr, parent);
            rotation = Vec3(quaternion);
            mat.i *= s.x;
            mat.j *= s.y;
            mat.k *= s.z;
        }
        else
        {
            quaternion = turn.Multiply(QuaternionOf(mat)).Normalize();
            if (parent) quaternion = TFormRotation(quaternion, nullptr, parent);
            rotation = Vec3(quaternion);
        }
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::Point(Entity* target, const int axis, const float rate, const float roll)
    {
        const Vec3 d = (target->GetPosition(true) - GetPosition(true)).Normalize();
        AlignToVector(d.x, d.y, d.z, axis, rate, roll);
    }

    void Entity::AlignToVector(const Vec3& v, const int axis, const float rate, const float roll)
    {
        AlignToVector(v.x, v.y, v.z, axis, rate, roll);
    }

    void Entity::AlignToVector(const float x, const float y, const float z, const int axis, const float rate,
                               const float roll)
    {
        const float pitch = -Math::ATan2(y, std::sqrt(x * x + z * z));
        const float yaw = Math::ATan2(x, z);
        mat = mat.Normalize();
        if (rate == 1)
        {
            SetRotation(pitch, yaw, roll, true);
        }
        else
        {
            SwapAxis(mat, axis);
            quaternion = QuaternionOf(mat).Slerp(Quat(Vec3(pitch, yaw, roll)), rate);
            SetRotation(Vec3(quaternion), true);
        }
        if (axis == 2) return;
        SwapAxis(mat, axis);
        quaternion = TFormQuaternion(QuaternionOf(mat), nullptr, parent);
        rotation = Vec3(quaternion);
        if (!matrixlocked) UpdateMatrix();
    }

    void Entity::LockMatrix() { matrixlocked = true; }

    void Entity::UnlockMatrix()
    {
        matrixlocked = false;
        UpdateMatrix();
    }

    void Entity::UpdateGlobalOrientation()
    {
        mat.MakeTransRotScale(position, quaternion, scale);
        if (parent) mat = parent->mat * mat;
    }

    void Entity::UpdateLocalOrientation()
    {
        position = TFormPoint(mat.GetTranslation(), nullptr, parent);
        quaternion = TFormQuaternion(QuaternionOf(mat), nullptr, parent);
        rotation = Vec3(quaternion);
        scale = mat.GetScale();
        if (parent) scale /= parent->mat.GetScale();
    }

    void Entity::UpdateKids()
    {
        for (Entity* const child : kids)
        {
            if (child->GetMass() == 0) child->UpdateMatrix();
        }
    }

    void Entity::UpdateMatrix()
    {
        const bool locked = matrixlocked;
        UpdateGlobalOrientation();
        matrixlocked = false;
        UpdateKids();
        matrixlocked = locked;
        lightingdirty = true;
        if (body)
        {
            body->SetMatrix(mat);
            body->SetScale(scale);
        }
        UpdateAABB(GlobalAABB);
        InvalidateRecursiveAABB();
        UpdateOctreeNode(false);
        UpdateNavigation();
        UpdateActiveSources();
        CallHooks(UpdateMatrixHook);
        CallFunction(UpdateMatrixHook, nullptr);
    }

    void Entity::UpdateNavigation()
    {
        if (!world || navigationqueued) return;
        navigationqueued = true;
        world->navigationqueue.PushFront(this, navigationqueuelink);
    }

    // Bounds, visibility and placement

    void Entity::UpdateAABB(const int flags)
    {
        if (flags & LocalAABB)
        {
            localaabb = AABB();
            if (pickmode == SpherePick)
            {
                const float r = pickradius;
                localaabb.min = Vec3(-r, -r, -r);
                localaabb.max = Vec3(r, r, r);
                localaabb.size = Vec3(2 * r, 2 * r, 2 * r);
                localaabb.radius = r;
            }
        }
        if (flags & GlobalAABB)
        {
            InvalidateRecursiveAABB();
            aabb = TFormAABB(localaabb, this, nullptr);
            if (body && body->shape)
            {
                Widen(aabb, TFormAABB(body->shape->aabb, this, nullptr));
                aabb.Update();
            }
        }
        if ((flags & RecursiveAABB) && recursiveaabbdirty)
        {
            recursiveaabb = aabb;
            for (Entity* const child : kids)
            {
                if (child->recursiveaabbdirty) child->UpdateAABB(RecursiveAABB);
                Widen(recursiveaabb, child->recursiveaabb);
            }
            recursiveaabb.Update();
            recursiveaabbdirty = false;
        }
        // Navigation reads the entity's own box, which a recompute of the recursive box
        // alone leaves as it was. Queueing then would rebuild, after an entity's first
        // octree placement, the tiles its first update had just queued.
        if (flags != RecursiveAABB) UpdateNavigation();
    }

    AABB Entity::GetAABB(const int kind)
    {
        if (kind == LocalAABB) return localaabb;
        if (kind != RecursiveAABB) return aabb;
        if (recursiveaabbdirty) UpdateAABB(RecursiveAABB);
        return recursiveaabb;
    }

    // Every change of an entity's own box comes through here. A dirty recursive box
    // always has dirty ancestors up to a queued top-level entity, so the walk up may stop
    // at the first ancestor already dirty.
    void Entity::InvalidateRecursiveAABB()
    {
        if (!parent)
            UpdateOctreeNode(false);
        else if (!parent->recursiveaabbdirty)
            parent->InvalidateRecursiveAABB();
        recursiveaabbdirty = true;
    }

    void Entity::Hide()
    {
        if (hidden) return;
        hidden = true;
        ClearLighting();
        RemoveOctreeNode();
    }

    namespace
    {
        // A hidden top-level entity is out of the octree, so no light search met what is
        // under it while it was hidden. Its lights search again at once, for the models
        // elsewhere keep their lists until they move; its models search at their next
        // draw. A part hidden itself waits for its own Show.
        void RefreshLightingUnder(Entity& entity)
        {
            for (Entity* const child : entity.kids)
            {
                if (child->hidden || (child->lightcount <= 0 && child->renderableentitycount <= 0)) continue;
                const int kind = child->GetClass();
                if (kind == Object::PointLightClass || kind == Object::SpotLightClass)
                    child->UpdateLighting();
                else
                    child->lightingdirty = true;
                RefreshLightingUnder(*child);
            }
        }
    }

    void Entity::Show()
    {
        if (!hidden) return;
        lightingdirty = true;
        hidden = false;
        UpdateOctreeNode(false);
        RefreshLightingUnder(*this);
    }

    bool Entity::Hidden() { return hidden || (parent && parent->Hidden()); }

    int Entity::GetViewRange() { return viewrange; }

    bool Entity::GetCulled() { return world && lastdrawnframe != world->frame; }

    void Entity::SetOcclusionCullingMode(const bool mode) { occlusioncullingmode = mode; }
    bool Entity::GetOcclusionCullingMode() { return occlusioncullingmode; }

    OcclusionQuery* Entity::GetOcclusionQuery(Camera* camera)
    {
        OcclusionQuery* const query = camera->GetOcclusionQuery(occlusionqueries, graphicsdriver);
        if (query) query->entity = this;
        return query;
    }

    bool Entity::OcclusionCulled(Camera* camera)
    {
        if (!occlusioncullingmode) return false;
        OcclusionQuery* const query = GetOcclusionQuery(camera);
        return query && camera->QueryHides(*query, recursiveaabb, 5);
    }

    void Entity::SetViewRange(const int range)
    {
        // The octree keeps one list per range: any other value would index past them.
        if (range < NearViewRange || range > InfiniteViewRange) return;
        OctreeNode* const node = octreenode;
        if (node) node->RemoveEntity(this);
        viewrange = range;
        if (node) node->InsertEntity(this);
    }

    void Entity::UpdateOctreeNode(const bool now)
    {
        if (parent) return RemoveOctreeNode();
        if (!now)
        {
            if (!world || octreequeued) return;
            octreequeued = true;
            world->octreequeue.PushFront(this, octreequeuelink);
            return;
        }
        if (recursiveaabbdirty) UpdateAABB(RecursiveAABB);
        if (octreequeued)
        {
            octreequeued = false;
            if (world) world->octreequeue.Erase(octreequeuelink);
        }
        if (!world) return;
        if (Hidden()) return RemoveOctreeNode();
        OctreeNode* node = nullptr;
        if (octreenode && (octreenode->aabb.ContainsAABB(recursiveaabb) || !octreenode->parent))
        {
            node = octreenode->FindNode(recursiveaabb);
            if (node == octreenode) return;
        }
        if (!node) node = world->octree->FindNode(recursiveaabb);
        RemoveOctreeNode();
        node->InsertEntity(this);
    }

    void Entity::RemoveOctreeNode()
    {
        if (octreenode) octreenode->RemoveEntity(this);
        octreenode = nullptr;
    }

    void Entity::IncrementRenderableEntityCount(const int n)
    {
        if (n == 0) return;
        renderableentitycount += n;
        if (parent) parent->IncrementRenderableEntityCount(n);
        if (renderableentitycount < 0) Debug::Error("Renderable entity count error.");
    }

    // Picking and lighting

    bool Entity::SpherePickHit(const Vec3& p0, const Vec3& end, PickInfo& pick, const float radius,
                               const bool closest)
    {
        // The segment is scaled so that the sphere has radius 0.5 at the origin, and
        // solved exactly: the entry is the smaller root, a start inside misses.
        (void)closest;
        const Vec3 c = mat.GetTranslation();
        const double d = 2.0 * radius + 2.0 * pickradius;
        if (!(d > 0)) return false;
        const dVec3 s((p0.x - c.x) / d, (p0.y - c.y) / d, (p0.z - c.z) / d);
        const dVec3 e((end.x - c.x) / d, (end.y - c.y) / d, (end.z - c.z) / d);
        const dVec3 u(e.x - s.x, e.y - s.y, e.z - s.z);
        const double a = u.x * u.x + u.y * u.y + u.z * u.z;
        const double b = 2 * (s.x * u.x + s.y * u.y + s.z * u.z);
        const double k = s.x * s.x + s.y * s.y + s.z * s.z - 0.25;
        if (k < 0) return false;
        double t = 0;
        if (k > 0)
        {
            const double discriminant = b * b - 4 * a * k;
            if (a == 0 || discriminant < 0) return false;
            t = (-b - std::sqrt(discriminant)) / (2 * a);
            if (t < 0 || t > 1) return false;
        }
        const Vec3 hit(static_cast<float>(s.x * (1 - t) + e.x * t), static_cast<float>(s.y * (1 - t) + e.y * t),
                       static_cast<float>(s.z * (1 - t) + e.z * t));
        pick.normal = hit.Normalize();
        pick.position = hit * static_cast<float>(d) + c;
        return true;
    }

    bool Entity::Pick(const Vec3& p0, const Vec3& p1, PickInfo& pick, const float radius, const bool closest,
                      const bool recursive, const int collisiontype)
    {
        Vec3 end = p1;
        bool hit = false;
        if (collisiontype >= 0 && pickmode == SpherePick && SpherePickHit(p0, end, pick, radius, closest))
        {
            pick.entity = this;
            if (!closest) return true;
            hit = true;
            end = PickInfo::Cut(p0, p1, pick.position);
        }
        if (recursive && PickKids(p0, end, pick, radius, closest, collisiontype, hit)) return true;
        return hit;
    }

    bool Entity::PickKids(const Vec3& p0, Vec3& end, PickInfo& pick, const float radius, const bool closest,
                          const int collisiontype, bool& hit)
    {
        for (Entity* const child : kids)
        {
            if (!child->PickableBy(collisiontype) || child->hidden) continue;
            if (child->recursiveaabbdirty) child->UpdateAABB(RecursiveAABB);
            // The radius widens every test, so a thick pick meets the children it would
            // meet at the top level.
            if (!child->recursiveaabb.IntersectsLine(p0, end, radius)) continue;
            if (!child->Pick(p0, end, pick, radius, closest, true, collisiontype)) continue;
            if (!closest) return true;
            end = PickInfo::Cut(p0, end, pick.position);
            if (end == p0) return true;
            hit = true;
        }
        return false;
    }

    bool Entity::PickableBy(const int collisiontype)
    {
        if (collisiontype <= 0) return true;
        return physicsdriver &&
               physicsdriver->GetCollisionResponse(GetCollisionType(), collisiontype) == Collision::Collide;
    }

    void Entity::SetPickMode(const int mode)
    {
        if (mode == pickmode) return;
        pickmode = mode;
        UpdateAABB(LocalAABB);
        UpdateAABB(GlobalAABB);
        // A grown box must move to a node that holds it, or picks would miss it.
        InvalidateRecursiveAABB();
    }

    int Entity::GetPickMode() { return pickmode; }

    void Entity::SetPickRadius(const float radius)
    {
        if (radius == pickradius) return;
        pickradius = radius;
        UpdateAABB(LocalAABB);
        UpdateAABB(GlobalAABB);
        InvalidateRecursiveAABB();
    }

    float Entity::GetPickRadius() { return pickradius; }

    void Entity::ClearLighting()
    {
        for (LightEntry& entry : lights)
        {
            Debug::Assert(entry.place.index >= 0, "Assert failed.");
            entry.light->litentities.Erase(entry.place);
        }
        lights.clear();
    }

    void Entity::UpdateLighting()
    {
        if (!world) return;
        ClearLighting();
        lightingdirty = false;
        world->octree->ForEachEntityInAABBDo(aabb, UpdateLightCallback, this);
        lightsunsorted = true;
    }

    void Entity::UpdateLightCallback(Entity* e, Object* object)
    {
        if (e->lightcount < 1) return;
        Entity* const lit = static_cast<Entity*>(object);
        int found = 0;
        const int kind = e->GetClass();
        Light* const light = kind == PointLightClass || kind == SpotLightClass ? dynamic_cast<Light*>(e) : nullptr;
        if (light && e->aabb.IntersectsAABB(lit->aabb, 0))
        {
            light->Reach(lit);
            found = 1;
        }
        if (found >= e->lightcount) return;
        for (Entity* const child : e->kids)
        {
            if (child->lightcount <= 0) continue;
            if (child->recursiveaabbdirty) child->UpdateAABB(RecursiveAABB);
            if (child->recursiveaabb.IntersectsAABB(lit->aabb, 0)) UpdateLightCallback(child, lit);
        }
    }

    void Entity::SortLights()
    {
        lightsunsorted = false;
        const Vec3 p = mat.GetTranslation();
        for (Light* const light : lights) light->sortdistance = p.DistanceToPoint(light->mat.GetTranslation());
        lights.sort(CompareLights);
    }

    bool Entity::CompareLights(Light* a, Light* b)
    {
        if (a->sortdistance < b->sortdistance) return true;
        if (a->sortdistance > b->sortdistance) return false;
        return std::greater<Light*>()(a, b);
    }

    // Drawing. The camera's steps (debug boxes and shapes, culling of children) come
    // with the camera kind.

    void Entity::Draw(Camera* camera, const bool drawkids, const bool kidsflag)
    {
        // What the kind queued for the pass stays until the pass is over, whatever a
        // script releases meanwhile.
        if (camera) camera->drawn.Note(this);
        if (!DrawCallbacks(camera)) return;
        if (lit && lightingdirty) UpdateLighting();
        if (camera && camera->debugentityboxesmode) camera->DrawAABB(aabb, true);
        if (camera && camera->debugphysicsmode && body) DrawPhysics(camera);
        if (drawkids) DrawKids(camera, kidsflag);
    }

    void Entity::DrawPhysics(Camera* camera)
    {
        const Vec4 moving(1, 0.5f, 0, 0), resting(0.5f, 0.5f, 1, 1);
        if (physicsmode == RigidBodyPhysics)
        {
            if (body->shape) body->shape->DebugDraw(camera, mat, body->Active() ? moving : resting, this);
            return;
        }
        // Without physics the entity has no controller and nothing to show.
        CharacterController* const controller = charactercontroller;
        if (!controller) return;
        Shape* const shape = controller->crouched ? controller->crouchingshape : controller->standingshape;
        Mat4 upright;
        upright.t = mat.t;
        if (shape) shape->DebugDraw(camera, upright, controller->sleeping ? resting : moving, this);
    }

    // The pass keeps the entity: after each call it asks whether a script released it.
    bool Entity::DrawCallbacks(Camera* camera)
    {
        // Without components or hooks no script can run.
        if (components.empty() && !hooks)
        {
            if (world) lastdrawnframe = world->frame;
            return true;
        }
        if (camera) camera->drawn.KeepNoted();
        if (world && lastdrawnframe != world->frame)
        {
            lastdrawnframe = world->frame;
            CallFunction("Draw", camera);
            if (Released()) return false;
            for (const Hook hook : GetHooks(DrawHook))
            {
                hook(this);
                if (Released()) return false;
            }
        }
        CallFunction("DrawEach", nullptr);
        if (Released()) return false;
        for (const Hook hook : GetHooks(DrawEachHook))
        {
            // Through the generic function type, as the two-argument hook was stored.
            reinterpret_cast<DrawEachFunction>(reinterpret_cast<void (*)()>(hook))(this, camera);
            if (Released()) return false;
        }
        return true;
    }

    void Entity::DrawKids(Camera* camera, const bool kidsflag)
    {
        // A child's scripts may release its siblings or this entity: the pass keeps each
        // child from before any script runs; without a pass the walk keeps them itself.
        if (kids.empty()) return;
        KeepList own;
        KeepList& children = camera ? camera->drawn : own;
        const std::size_t first = children.Size();
        for (Entity* const child : kids) children.Note(child);
        if (!camera) children.KeepNoted();
        const std::size_t last = children.Size();
        for (std::size_t i = first; i < last && !Released(); ++i)
        {
            Entity* const entity = static_cast<Entity*>(children[i]);
            if (!entity || entity->Released() || entity->hidden || entity->renderableentitycount == 0) continue;
            entity->Draw(camera, true, kidsflag);
        }
    }

    // Colours, material and selection

    void Entity::ForEachChild(const bool recursive, const std::function<void(Entity*)>& step)
    {
        if (!recursive) return;
        // The next child is taken before the step, which could take this one away.
        for (auto it = kids.begin(); it != kids.end();) step(*it++);
    }

    namespace
    {
        bool ColorSlot(const int slot) { return slot >= COLOR_DIFFUSE && slot <= COLOR_EDIT; }
    }

    void Entity::SetColor(const float r, const float g, const float b, const float a, const int slot,
                          const bool recursive)
    {
        if (!ColorSlot(slot)) return;
        color[slot] = Vec4(r, g, b, a);
        ForEachChild(recursive, [&](Entity* child) { child->SetColor(r, g, b, a, slot, true); });
    }

    void Entity::SetColor(const Vec4& c, const int slot, const bool recursive) { SetColor(c.x, c.y, c.z, c.w, slot, recursive); }

    void Entity::SetColor(const float r, const float g, const float b) { SetColor(r, g, b, color[0].w, COLOR_DIFFUSE, false); }

    Vec4 Entity::GetColor(const int slot) { return ColorSlot(slot) ? color[slot] : Vec4(0, 0, 0, 0); }

    void Entity::SetIntensity(const float value, const int slot, const bool recursive)
    {
        if (!ColorSlot(slot)) return;
        intensity[slot] = value;
        ForEachChild(recursive, [&](Entity* child) { child->SetIntensity(value, slot, true); });
    }

    float Entity::GetIntensity(const int slot) { return ColorSlot(slot) ? intensity[slot] : 0; }

    void Entity::SetMaterial(Material* m, const bool recursive)
    {
        SetHeld(material, m);
        ForEachChild(recursive, [m](Entity* child) { child->SetMaterial(m, true); });
    }

    Material* Entity::GetMaterial() { return material; }

    void Entity::SetSelected(const bool flag) { selected = flag; }

    bool Entity::GetSelected() { return selected; }

    Vec4 Entity::GetDrawColor(const int slot)
    {
        const Vec4 color = GetColor(slot);
        const float scale = GetIntensity(slot);
        return Vec4(color.x * scale, color.y * scale, color.z * scale, color.w);
    }

    bool Entity::Active() { return false; }

    // Copying

    void Entity::CopyTo(Entity* target, const int)
    {
        target->isprefab = isprefab;
        target->navigationmode = navigationmode;
        SetHeld(target->material, material);
        // Bones cut off by a shorter array no longer count as registered there.
        target->ReleaseBones(bones.size());
        target->bones.resize(bones.size(), nullptr);
        target->animationkeys = animationkeys;
        target->animationlengths = animationlengths;
        target->position = position;
        target->rotation = rotation;
        target->scale = scale;
        target->quaternion = quaternion;
        target->mat = mat;
        for (int slot = 0; slot < 3; ++slot) target->color[slot] = color[slot];
        target->keyvalues = keyvalues;
        target->hidden = hidden;
        target->localaabb = localaabb;
        target->aabb = aabb;
        target->InvalidateRecursiveAABB();
        target->lit = lit;
        target->loadedfromfile = loadedfromfile;
        target->isfileroot = isfileroot;
        CopyComponents(target);
        // Through the setters, so that the copy's body has the shape and mass too: a copy
        // of a falling crate falls. The mode goes last, as it takes a character's mass off
        // its body.
        target->charactercontrollerangle = charactercontrollerangle;
        target->SetShape(shape);
        target->SetMass(mass);
        target->SetPhysicsMode(physicsmode);
        // The body starts where the copy stands, not where a new body is made.
        if (target->body)
        {
            target->body->SetMatrix(mat);
            target->body->SetScale(scale);
        }
    }

    // The copy's components start with the values of the source's properties. A copy
    // onto itself adds nothing: each key is taken already.
    void Entity::CopyComponents(Entity* target)
    {
        if (target == this || (treecopy ? !treecopy->scripted : components.empty())) return;
        std::vector<std::pair<std::string, Component*>> sources(components.begin(), components.end());
        KeepList kept;
        for (const auto& source : sources) kept.Add(source.second);
        for (const auto& source : sources)
        {
            if (!source.second->Released()) target->AddComponent(source.second->base->path);
        }
        if (target->Released()) return;
        std::map<Object*, Object*> own;
        if (treecopy)
            treecopy->Add(this, target);
        else
            own[this] = target;
        const std::map<Object*, Object*>& renamed = treecopy ? treecopy->renamed : own;
        for (const auto& source : sources)
        {
            const auto copy = target->components.find(source.first);
            if (copy != target->components.end()) copy->second->CopyProperties(source.second, renamed);
        }
    }

    Entity* Entity::Duplicate(Entity* fresh, const bool recursive, const int mode)
    {
        return Copied(this, fresh, [&] {
            CopyTo(fresh, mode);
            if (recursive) CopyKids(fresh, mode);
        });
    }

    // The bones of a file root's duplicates register in the target with the animation.
    void Entity::CopyKids(Entity* target, const int mode)
    {
        // The outermost copy of a tree renames its properties' entities once it is whole.
        TreeCopy tree;
        const bool outermost = !treecopy;
        if (outermost)
        {
            treecopy = &tree;
            tree.scripted = Scripted(this);
            if (tree.scripted) tree.Add(this, target);
        }
        // However the copy leaves, a Lua error included, the tree's copy is over.
        const struct Close
        {
            bool outermost;
            ~Close()
            {
                if (outermost) treecopy = nullptr;
            }
        } close{outermost};
        // Only the children present at the start: a copy into this entity's own subtree
        // would otherwise be copied again. A component's link may run scripts, which may
        // release any of them: they are kept while a scripted tree is copied.
        std::vector<Entity*> children;
        for (Entity* const child : kids)
        {
            if (treecopy->made.count(child) == 0) children.push_back(child);
        }
        KeepList kept;
        if (treecopy->scripted)
        {
            for (Entity* const child : children) kept.Add(child);
        }
        for (Entity* const child : children)
        {
            if (child->Released() || target->Released()) continue;
            // Listeners are never copied: their place stays empty. Each copy is made in
            // the target's world, whatever a script of the copy made current meanwhile,
            // and joins the target before its own children are copied into it, so that a
            // deep tree's copy sets each matrix once instead of once for every level above
            // it.
            Entity* duplicate = nullptr;
            {
                const World::Joining joining(target->world, World::Joining::Yielding);
                duplicate = mode == 1 ? child->Copy(false) : child->Instance(false);
            }
            if (!duplicate) continue;
            treecopy->made.insert(duplicate);
            duplicate->SetParent(target, true);
            child->CopyKids(duplicate, mode);
            if (isfileroot) duplicate->PopulateFileRootBoneArray(target);
        }
        if (!outermost) return;
        for (const auto& entry : tree.renamed)
        {
            Entity* const copy = static_cast<Entity*>(entry.second);
            if (copy->Released()) continue;
            for (const auto& component : copy->components)
                component.second->CopyProperties(component.second, tree.renamed);
        }
    }

    // Physics

    void Entity::SetMass(const float m)
    {
        if (!PhysicsInput::Amounts({m})) return;
        mass = m;
        if (body) body->SetMass(m);
    }

    float Entity::GetMass() { return mass; }

    void Entity::SetShape(Shape* s)
    {
        SetHeld(shape, s);
        SetBodyShape(s, Mat4());
    }

    void Entity::SetShape(Shape* s, const Mat4& offset) { SetBodyShape(s, offset); }

    // The global box takes in the shape where it lies from the moment it is set: navigation
    // and the world's box queries find the entity by that box, and an entity that is never
    // moved would otherwise be known only by its origin.
    void Entity::SetBodyShape(Shape* s, const Mat4& offset)
    {
        if (!body) return;
        body->SetShape(s, offset);
        UpdateAABB(GlobalAABB);
    }

    Shape* Entity::GetShape() { return shape; }

    bool Entity::BuildShape(const bool, const bool) { return false; }

    void Entity::SetCollisionType(const int type)
    {
        collisiontype = type;
        if (body) body->SetCollisionType(type);
    }

    int Entity::GetCollisionType() { return collisiontype; }

    void Entity::SetSweptCollisionMode(const bool mode)
    {
        if (body) body->SetSweptCollisionMode(mode);
    }

    bool Entity::GetSweptCollisionMode() { return body && body->GetSweptCollisionMode(); }

    void Entity::SetGravityMode(const bool mode)
    {
        if (body) body->SetGravityMode(mode);
    }

    bool Entity::GetGravityMode() { return body && body->GetGravityMode(); }

    void Entity::SetFriction(const float staticfriction, const float kineticfriction)
    {
        if (body) body->SetFriction(staticfriction, kineticfriction);
    }

    void Entity::AddForce(const float x, const float y, const float z, const bool global)
    {
        AddForce(Vec3(x, y, z), global);
    }

    // Character control adds the force to the controller, which comes with it.
    void Entity::AddForce(const Vec3& force, const bool global)
    {
        const Vec3 inworld = global ? force : Transform::Vector(force, this, nullptr);
        if (!PhysicsInput::Finite(inworld)) return;
        if (physicsmode != RigidBodyPhysics)
        {
            if (charactercontroller) charactercontroller->AddForce(inworld);
        }
        else if (body)
        {
            body->AddForce(inworld);
        }
    }

    void Entity::AddTorque(const float x, const float y, const float z, const bool global)
    {
        AddTorque(Vec3(x, y, z), global);
    }

    void Entity::AddTorque(const Vec3& torque, const bool global)
    {
        if (!body) return;
        const Vec3 inworld = global ? torque : Transform::Vector(torque, this, nullptr);
        if (PhysicsInput::Finite(inworld)) body->AddTorque(inworld);
    }

    void Entity::AddPointForce(const float fx, const float fy, const float fz, const float px, const float py,
                               const float pz, const bool global)
    {
        AddPointForce(Vec3(fx, fy, fz), Vec3(px, py, pz), global);
    }

    void Entity::AddPointForce(const Vec3& force, const Vec3& point, const bool global)
    {
        if (!body) return;
        if (!global)
        {
            AddPointForce(Transform::Vector(force, this, nullptr), Transform::Point(point, this, nullptr), true);
            return;
        }
        const Vec3 r = point - body->matrix.GetTranslation();
        const Vec3 torque = r.Cross(force) * Math::Degrees(1.0f);
        // Both or neither: a force whose torque overflows is not half applied.
        if (!PhysicsInput::Finite(force) || !PhysicsInput::Finite(torque)) return;
        AddForce(force, true);
        AddTorque(torque, true);
    }

    Vec3 Entity::GetVelocity(const bool global)
    {
        if (physicsmode == CharacterPhysics) return charactercontroller ? charactercontroller->GetVelocity() : Vec3();
        if (!body) return Vec3();
        const Vec3 velocity = body->GetVelocity();
        return global ? velocity : Transform::Vector(velocity, nullptr, this);
    }

    Vec3 Entity::GetOmega(const bool global)
    {
        if (!body) return Vec3();
        const Vec3 omega = body->GetOmega();
        // A spin is an axis scaled by its speed, not a set of angles: it turns as a direction.
        return global ? omega : Transform::Vector(omega, nullptr, this);
    }

    Vec3 Entity::GetPointVelocity(const float x, const float y, const float z)
    {
        return GetPointVelocity(Vec3(x, y, z));
    }

    Vec3 Entity::GetPointVelocity(const Vec3& point)
    {
        if (!body) return Vec3();
        const Vec3 r = point - body->matrix.GetTranslation();
        return GetVelocity(true) - r.Cross(GetOmega(true));
    }

    void Entity::PhysicsSetPosition(const float x, const float y, const float z, const float strength)
    {
        if (!body) return;
        const Vec3 target(x, y, z);
        const float gain = static_cast<float>(static_cast<double>(GetMass()) * 60.0 * static_cast<double>(strength));
        // A call that could give no finite force changes nothing.
        if (!PhysicsInput::Finite(body->PullForce(target, gain))) return;
        body->force = Vec3();
        body->PullToward(target, gain);
    }

    void Entity::PhysicsSetRotation(const float pitch, const float yaw, const float roll, const float strength)
    {
        if (!body) return;
        const Quat target(Vec3(pitch, yaw, roll));
        // A call that could give no finite spin changes nothing.
        if (!PhysicsInput::Finite(body->TurnSpin(target, strength))) return;
        body->TurnToward(target, strength);
        body->SetOmega(0, 0, 0);
    }

    Vec3 Entity::CalcAverageOmega(const Quat& q0, const Quat& q1, const double& time)
    {
        return q0.GetAverageOmega(q1, time);
    }

    void Entity::SetPhysicsMode(const int mode)
    {
        if (mode == physicsmode) return;
        physicsmode = mode;
        if (mode == CharacterPhysics)
        {
            if (body) body->SetMass(0);
            charactercontroller = CharacterController::Create(this, 0.4f, 1.8f, 0.5f, 45, 1.2f);
        }
        else if (mode == RigidBodyPhysics)
        {
            if (body) body->SetMass(mass);
            DeleteCharacterController();
        }
        else if (mode == 0)
        {
            DeleteCharacterController();
        }
        else
        {
            Debug::Error("Invalid physics mode.");
        }
    }

    int Entity::GetPhysicsMode() { return physicsmode; }

    void Entity::InterpolatePhysics(const float t)
    {
        if (physicsmode == CharacterPhysics && charactercontroller) InterpolateCharacter(t);
        if (physicsmode != RigidBodyPhysics || !body) return;
        const Vec3 p = body->prevmatrix.GetTranslation() * (1 - t) + body->matrix.GetTranslation() * t;
        quaternion = body->prevquaternion.Slerp(body->quaternion, t);
        Mat4 m;
        // The matrix is global: so is the scale it keeps. The local one would be divided
        // by a scaled parent's at every step.
        m.MakeTransRotScale(p, quaternion, mat.GetScale());
        // The body is where the step put it: the entity follows without moving it back,
        // its box still taking in the body's shape.
        followingbody = true;
        SetMatrix(m, true);
        followingbody = false;
    }

    void Entity::UpdatePhysics() {}

    // Euler angles and back, so that the blend keeps to a turn about y.
    void Entity::InterpolateCharacter(const float t)
    {
        CharacterController* const controller = charactercontroller;
        const Vec3 p = controller->prevmatrix.GetTranslation() * (1 - t) + controller->matrix.GetTranslation() * t;
        const Quat q(Vec3(controller->prevrotation.Slerp(controller->rotation, t)));
        Mat4 m;
        m.MakeTransRotScale(p, q, mat.GetScale());
        // The controller is where the step put it: the entity follows without moving it.
        charactercontroller = nullptr;
        SetMatrix(m, true);
        charactercontroller = controller;
        if (charactercontrollerangle != 0) Turn(0, charactercontrollerangle, 0, false);
    }

    // A non-finite angle would make every later heading, and the drawn character, NaN.
    void Entity::SetCharacterControllerAngle(const float angle)
    {
        if (PhysicsInput::Finite({angle})) charactercontrollerangle = angle;
    }

    float Entity::GetCharacterControllerAngle() { return charactercontrollerangle; }

    void Entity::SetInput(const float angle, const float move, const float strafe, const float jump,
                          const bool crouch, const float maxacceleration)
    {
        // The heading the controller will take, checked as it will take it.
        if (!PhysicsInput::Finite({angle + charactercontrollerangle, move, strafe, jump}) ||
            !PhysicsInput::Amounts({maxacceleration}))
            return;
        if (CharacterControl()) charactercontroller->SetInput(angle, move, strafe, jump, crouch, maxacceleration);
    }

    bool Entity::GetCrouched() { return CharacterControl() && charactercontroller->GetCrouched(); }

    bool Entity::GetAirborne() { return CharacterControl() && charactercontroller->GetAirborne(); }

    bool Entity::GoToPoint(const float x, const float y, const float z, const float maxspeed,
                           const float maxacceleration)
    {
        if (!CharacterControl() || !PhysicsInput::Amounts({maxspeed, maxacceleration})) return false;
        // A destination as good as the current one issues nothing.
        const CharacterController* const controller = charactercontroller;
        if (controller->navigating && controller->destination.DistanceToPoint(Vec3(x, y, z)) < 0.1f) return true;
        return charactercontroller->GoToPoint(x, y, z, maxspeed, maxacceleration);
    }

    bool Entity::GoToPoint(const Vec3& point, const float maxspeed, const float maxacceleration)
    {
        return GoToPoint(point.x, point.y, point.z, maxspeed, maxacceleration);
    }

    bool Entity::Follow(Entity* target, const float maxspeed, const float maxacceleration)
    {
        return CharacterControl() && PhysicsInput::Amounts({maxspeed, maxacceleration}) &&
               charactercontroller->Follow(target, maxspeed, maxacceleration);
    }

    void Entity::Stop()
    {
        if (CharacterControl()) charactercontroller->Stop();
    }

    bool Entity::CharacterControl() const { return physicsmode == CharacterPhysics && charactercontroller; }

    void Entity::SetNavigationMode(const bool mode, const bool recursive)
    {
        if (mode != navigationmode)
        {
            navigationmode = mode;
            UpdateNavigation();
        }
        ForEachChild(recursive, [&](Entity* child) { child->SetNavigationMode(mode, true); });
    }

    bool Entity::GetNavigationMode() { return navigationmode; }

    // Sounds

    void Entity::EmitSound(Sound* const sound, const float range, const float volume, const float pitch,
                           const bool loop)
    {
        Debug::Assert(sound != nullptr, "Assert failed.");
        if (!EntitySounds::Emit) return;
        // The voice's one reference is the entity's until the driver sees it end.
        Source* const source = EntitySounds::Emit(*this, sound, range, volume, pitch, loop);
        if (source) sources.push_front(source);
    }

    void Entity::UpdateActiveSources()
    {
        if (sources.empty()) return;
        const Vec3 here = GetPosition(true);
        for (auto at = sources.begin(); at != sources.end();)
        {
            if (EntitySounds::Follow(**at, here))
                ++at;
            else
                at = sources.erase(at);
        }
    }

    void Entity::ReleaseSources()
    {
        // Each voice forgets the entity as it goes, so the list is let go of first.
        const std::list<Source*> listed = std::move(sources);
        sources.clear();
        for (Source* const source : listed) EntitySounds::Release(*source);
    }

    // Scripts, hooks and key-values

    void Entity::RejoinWorkList(const int hook)
    {
        if (!world) return;
        if (hook == UpdateWorldHook && !inupdateworldlist)
        {
            inupdateworldlist = true;
            world->updateworldentities.PushFront(this, updateworldlink);
        }
        if (hook == UpdatePhysicsHook && !inupdatephysicslist)
        {
            inupdatephysicslist = true;
            world->updatephysicsentities.PushFront(this, updatephysicslink);
        }
    }

    void Entity::AddHook(const int id, Hook function)
    {
        RejoinWorkList(id);
        Object::AddHook(id, function);
    }

    std::vector<Object::Hook> Entity::GetHooks(const int id)
    {
        std::vector<Hook> functions;
        if (!hooks) return functions;
        const auto range = hooks->equal_range(id);
        for (auto it = range.first; it != range.second; ++it) functions.push_back(it->second);
        return functions;
    }

    bool Entity::CallHooks(const int id)
    {
        const std::vector<Hook> functions = GetHooks(id);
        for (const Hook function : functions) function(this);
        return !functions.empty();
    }

    // A class's own code runs while it loads, and a script's metamethod may run in the
    // look-ups of the instance: either may release this entity, which then takes no
    // component, or whose component goes with it.
    Component* Entity::AddComponent(const std::string& path)
    {
        if (Released()) return nullptr;
        const Keep keep(this);
        Component* const component = Component::Load(path, 0);
        if (!component) return nullptr;
        const std::string key = String::Lower(FileSystem::StripAll(path));
        if (Released() || components.count(key) != 0)
        {
            component->Release();
            return nullptr;
        }
        component->AdoptHold();
        components[key] = component;
        LinkComponent(component, key);
        if (!renderable && !Released() &&
            (component->ContainsFunction("Draw") || component->ContainsFunction("DrawEach")))
        {
            renderable = true;
            IncrementRenderableEntityCount(1);
        }
        if (Released()) return nullptr;
        RejoinWorkList(UpdateWorldHook);
        RejoinWorkList(UpdatePhysicsHook);
        return component;
    }

    // Runs protected: the entity has taken the component on, and an error in the link
    // must not leave it halfway.
    void Entity::LinkComponent(Component* component, const std::string& key)
    {
        const StackGuard guard;
        Interpreter::Protect([this, component, &key] { LinkInstance(component, key); });
    }

    void Entity::LinkInstance(Component* component, const std::string& key)
    {
        lua_State* const L = Interpreter::L;
        // Without its instance table (a replaced "componenttable") there is nothing to link.
        if (!component->PushInstance()) return;
        const int instance = Interpreter::GetStackSize();
        Interpreter::PushString("entity");
        Interpreter::PushObject(this);
        Interpreter::SetTable(instance);
        // The entity's field is stored under the error handler; a guard on _G that refuses
        // the handler's look-up fails that store alone, and the component keeps its entity.
        Interpreter::GetGlobal("LuaErrorHandler");
        const int handler = Interpreter::GetStackSize();
        // Only a bound userdata carries fields of its own.
        lua_pushcfunction(L, StoreField);
        Interpreter::PushObject(this);
        if (!BoundObjects::IsBound(L, -1)) return;
        Interpreter::PushString(key);
        Interpreter::PushValue(instance);
        Interpreter::Invoke(3, 0, handler - Interpreter::GetStackSize() - 1);
    }

    Component* Entity::GetComponent(const std::string& name)
    {
        const auto it = components.find(String::Lower(name));
        return it == components.end() ? nullptr : it->second;
    }

    std::weak_ptr<const bool> Entity::Life()
    {
        if (!life) life = std::make_shared<const bool>(true);
        return life;
    }

    namespace
    {
        template <typename Field> void PrefetchField(const Field& field)
        {
            const char* const first = reinterpret_cast<const char*>(&field);
            __builtin_prefetch(first);
            __builtin_prefetch(first + sizeof(Field) - 1);
        }
    }

    // Only the lines that culling and drawing read: the whole entity spans dozens of
    // lines, and asking for all of them fills the processor's miss queue, so the walk
    // would wait on its own prefetches.
    void Entity::Prefetch() const
    {
        __builtin_prefetch(this);
        PrefetchField(hidden);
        PrefetchField(world);
        PrefetchField(mat);
        PrefetchField(color);
        PrefetchField(intensity);
        PrefetchField(recursiveaabb);
        PrefetchField(parent);
        PrefetchField(occlusioncullingmode);
        PrefetchField(components);
        PrefetchField(lastdrawnframe);
        PrefetchField(renderableentitycount);
    }

    bool Entity::CallComponents(bool (*call)(Component*, const void*), const void* context, const bool halts)
    {
        if (components.empty() || Released()) return false;
        const Keep keep(this);
        KeepList list;
        for (const auto& entry : components) list.Add(entry.second);
        // A component that releases the world during a walk ends the call, even from the
        // look-up of its function: the walk calls no further script before the world goes.
        const bool released = !halts || (world && world->Released());
        const Component::Frame frame = {[](const void* entity) {
            const World* const world = static_cast<const Entity*>(entity)->world;
            return world && world->Released();
        }, this};
        bool result = false;
        for (std::size_t i = 0; i < list.Size(); ++i)
        {
            if (Released() || (!released && world && world->Released())) break;
            Component* const component = static_cast<Component*>(list[i]);
            const Component::Framed framed(component, released ? nullptr : &frame);
            if (call(component, context)) result = true;
        }
        return result;
    }

    bool Entity::CallFunction(const std::string& name, Object* extra)
    {
        if (!extra || components.size() < 2)
            return CallComponents([&](Component* component) { return component->CallFunction(name, extra); });
        // Each component may release the object: the others get what Lua holds of it.
        const StackGuard guard;
        {
            const Interpreter::CollectorPause pause;
            Interpreter::PushObject(extra);
        }
        const int slot = Interpreter::GetStackSize();
        return CallComponents([&](Component* component) { return component->CallFunctionWith(name, slot); });
    }

    bool Entity::CallFunction(const std::string& name, const int a, const int b)
    {
        return CallComponents([&](Component* component) { return component->CallFunction(name, a, b); });
    }

    bool Entity::CallFunction(const std::string& name, Entity* other, const Vec3& position, const Vec3& normal,
                              const float speed)
    {
        // Every contact of a step comes here: an entity without scripts costs no call.
        if (components.empty()) return false;
        return CallComponents(
            [&](Component* component) { return component->CallFunction(name, other, position, normal, speed); });
    }

    bool Entity::CallFunction(const int, Object*) { return false; }

    void Entity::SetFloat(const std::string&, const float) {}

    void Entity::SetString(const std::string&, const std::string&) {}

    void Entity::SetObject(const std::string&, Object*) {}

    void Entity::AddOutput(const std::string&, Entity*, const std::string&) {}

    void Entity::CallOutputs(const std::string&) {}

    void Entity::OnCollision(Entity*, const Vec3&, const Vec3&, const float) {}

    int Entity::CountKeys() { return static_cast<int>(keyvalues.size()); }

    std::string Entity::GetKeyName(const int index)
    {
        if (index < 0 || index >= CountKeys()) return "";
        auto it = keyvalues.rbegin();
        std::advance(it, index);
        return it->first;
    }

    std::string Entity::GetKeyValue(const std::string& key, const std::string& fallback)
    {
        const auto it = keyvalues.find(key);
        return it == keyvalues.end() ? fallback : it->second;
    }

    void Entity::SetKeyValue(const std::string& key, const std::string& value)
    {
        if (key.empty()) return;
        if (value.empty())
            keyvalues.erase(key);
        else
            keyvalues[key] = value;
    }

    void Entity::ClearKeys() { keyvalues.clear(); }

    std::string Entity::Debug()
    {
        std::string text = "{0xhexaddress=" + GetAddress(this) + ",";
        text += "position=" + position.Debug() + ",rotation=" + rotation.Debug() + ",scale=" + scale.Debug() + ",";
        text += "mat=" + mat.Debug() + ",localaabb=" + localaabb.Debug() + ",aabb=" + aabb.Debug() +
                ",recursiveaabb=" + recursiveaabb.Debug() + ",";
        text += "color={0=" + color[0].Debug() + ",1=" + color[1].Debug() + ",2=" + color[2].Debug() + "},";
        text += "parent=" + GetAddress(parent) + ",kids={";
        int index = 0;
        for (Entity* const child : kids)
        {
            if (index > 0) text += ",";
            text += "[" + std::to_string(index++) + "]=" + GetAddress(child);
        }
        return text + "}}";
    }
}
