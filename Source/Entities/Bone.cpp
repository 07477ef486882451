#include "Entities/Bone.h"

namespace Veltrane
{
    Bone::Bone() { classid = BoneClass; }

    Bone::~Bone()
    {
        Entity* const root = boneindex >= 0 ? GetFileRoot() : nullptr;
        if (root && static_cast<int>(root->bones.size()) > boneindex) root->bones[boneindex] = nullptr;
        boneindex = -1;
    }

    Bone* Bone::Create(Entity* parent)
    {
        Bone* const bone = new Bone;
        if (parent) bone->SetParent(parent, false);
        return bone;
    }

    Entity* Bone::Duplicate(const int mode, const bool recursive)
    {
        Bone* const bone = Create(nullptr);
        bone->boneindex = boneindex;
        bone->inversebindmatrix = inversebindmatrix;
        return Entity::Duplicate(bone, recursive, mode);
    }

    Entity* Bone::Copy(const bool recursive) { return Duplicate(1, recursive); }

    Entity* Bone::Instance(const bool recursive) { return Duplicate(0, recursive); }

    std::string Bone::GetClassName() { return "Bone"; }

    void Bone::PopulateFileRootBoneArray(Entity* root)
    {
        fileroot = root;
        if (boneindex >= 0)
        {
            if (static_cast<int>(root->bones.size()) <= boneindex) root->bones.resize(boneindex + 1, nullptr);
            root->bones[boneindex] = this;
        }
        Entity::PopulateFileRootBoneArray(root);
    }

    void Bone::UpdateAABB(const int flags)
    {
        if (flags & GlobalAABB)
        {
            const Vec3 p = mat.GetTranslation();
            aabb.min = aabb.max = aabb.center = p;
            aabb.size = Vec3(0, 0, 0);
            aabb.radius = 0;
            recursiveaabbdirty = true;
        }
        Entity::UpdateAABB(flags & ~GlobalAABB);
    }

    void Bone::UpdateOctreeNode(const bool) {}
}
