/*
 * Gives vertices a total order so they can key a map. The fourteen floats of position, normal,
 * both texture coordinate sets and colour are compared ascending. Bone slots break the remaining
 * ties.
 */
#include "Geometry/Vertex.h"

namespace Veltrane
{
    namespace
    {
        // -1, 0 or 1 as the first differing component of a before, equal to or after b.
        int Compare(const float* a, const float* b, const int count)
        {
            // The first component that differs decides the result. For example, (1,2,3) against
            // (1,5,0) returns -1 at k = 1, and the last component is never read. Equal through
            // count gives 0.
            for (int k = 0; k < count; ++k)
            {
                if (a[k] < b[k]) return -1;
                if (b[k] < a[k]) return 1;
            }
            return 0;
        }

        int CompareFloats(const Vertex& a, const Vertex& b)
        {
            // The order of this list is the sort order: vertices group by position first, then by
            // normal, texture coordinates and colour.
            const float left[] = {a.position.x, a.position.y, a.position.z, a.normal.x, a.normal.y, a.normal.z,
                                  a.texcoords[0].x, a.texcoords[0].y, a.texcoords[1].x, a.texcoords[1].y,
                                  a.color.x, a.color.y, a.color.z, a.color.w};
            const float right[] = {b.position.x, b.position.y, b.position.z, b.normal.x, b.normal.y, b.normal.z,
                                   b.texcoords[0].x, b.texcoords[0].y, b.texcoords[1].x, b.texcoords[1].y,
                                   b.color.x, b.color.y, b.color.z, b.color.w};
            // 3 + 3 + 2 + 2 + 4 = 14 floats.
            return Compare(left, right, 14);
        }
    }

    Vertex::Vertex(const Vec3& position, const Vec3& normal, const Vec2& texcoords0, const Vec2& texcoords1,
                   const Vec4& color)
        : position(position), normal(normal), texcoords{texcoords0, texcoords1}, color(color)
    {
    }

    bool operator<(const Vertex& a, const Vertex& b)
    {
        const int floats = CompareFloats(a, b);
        // Bones are consulted only when every float ties.
        if (floats != 0) return floats < 0;
        const int indices[2][4] = {{a.boneindices.x, a.boneindices.y, a.boneindices.z, a.boneindices.w},
                                   {b.boneindices.x, b.boneindices.y, b.boneindices.z, b.boneindices.w}};
        const float weights[2][4] = {{a.boneweights.x, a.boneweights.y, a.boneweights.z, a.boneweights.w},
                                     {b.boneweights.x, b.boneweights.y, b.boneweights.z, b.boneweights.w}};
        for (int k = 0; k < 4; ++k)
        {
            // Within a slot, the larger bone index sorts first. Equal indices fall through to the
            // weights, where the larger weight also sorts first.
            if (indices[0][k] != indices[1][k]) return indices[0][k] > indices[1][k];
            if (weights[0][k] > weights[1][k]) return true;
            if (weights[1][k] > weights[0][k]) return false;
        }
        // Equal in every compared field, so neither vertex is less and a map takes them as one
        // key.
        return false;
    }
}
