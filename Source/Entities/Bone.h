#pragma once

#include <string>

#include "Entities/Entity.h"
#include "Math/Mat4.h"

namespace Veltrane
{
    // A node of an animated model's skeleton. It registers itself in its file root's
    // bone array by index and never enters the octree: its global box is its position.
    class Bone : public Entity
    {
    public:
        int boneindex = -1;
        Mat4 inversebindmatrix;
        float skinmatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

        Bone();
        ~Bone() override;

        static Bone* Create(Entity* parent = nullptr);

        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        std::string GetClassName() override;
        void PopulateFileRootBoneArray(Entity* root) override;
        void UpdateAABB(const int flags) override;
        void UpdateOctreeNode(const bool now) override;

    private:
        Entity* Duplicate(const int mode, const bool recursive);
        // Empties this bone's place in the array it registered in.
        void Unregister();
    };
}
