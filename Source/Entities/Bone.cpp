#include "Entities/Bone.h"

#include <vector>

#include "Geometry/Surface.h"

namespace Veltrane
{
    namespace
    {
        // Skinning reads a file root's bones through this: it stands below the entities.
        const Mat4* Skeleton(Entity* root, std::vector<Surface::SkinBone>& slots)
        {
            slots.clear();
            for (Bone* const bone : root->bones)
                slots.push_back(bone ? Surface::SkinBone{&bone->mat, &bone->inversebindmatrix, bone->skinmatrix}
                                     : Surface::SkinBone{});
            return &root->mat;
        }

        [[maybe_unused]] const bool skeletonseam = (Surface::SkeletonBackend = Skeleton, true);
    }

    Bone::Bone() { classid = BoneClass; }

    // The bone's own record of where it registered: a detached bone finds no root by
    // walking up, and would leave its place pointing at it.
    Bone::~Bone()
    {
        Unregister();
        boneindex = -1;
    }

    void Bone::Unregister()
    {
        if (fileroot && boneindex >= 0 && static_cast<int>(fileroot->bones.size()) > boneindex &&
            fileroot->bones[boneindex] == this)
            fileroot->bones[boneindex] = nullptr;
        fileroot = nullptr;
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

    // A bone is registered in one root at a time, and its record names that root only
    // while the root's array holds it; a file's index outside the array's range
    // registers nowhere instead of sizing the array.
    void Bone::PopulateFileRootBoneArray(Entity* root)
    {
        Unregister();
        if (boneindex >= 0 && boneindex < Surface::MaxSkinBones)
        {
            if (static_cast<int>(root->bones.size()) <= boneindex) root->bones.resize(boneindex + 1, nullptr);
            Bone*& place = root->bones[boneindex];
            if (place) place->fileroot = nullptr;
            place = this;
            fileroot = root;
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
            InvalidateRecursiveAABB();
            UpdateNavigation();
        }
        Entity::UpdateAABB(flags & ~GlobalAABB);
    }

    void Bone::UpdateOctreeNode(const bool) {}
}
