#pragma once

#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Math/iVec4.h"

namespace Veltrane
{
    // One complete vertex, as the welding and splitting operations hold it; ordered so
    // that it can key a map.
    class Vertex
    {
    public:
        Vec3 position = Vec3(0, 0, 0);
        Vec3 normal = Vec3(0, 0, 0);
        Vec2 texcoords[2] = {Vec2(0, 0), Vec2(0, 0)};
        Vec4 color = Vec4(1, 1, 1, 1);
        Vec3 binormal = Vec3(0, 0, 0);
        Vec3 tangent = Vec3(0, 0, 0);
        Vec4 boneweights = Vec4(0, 0, 0, 0);
        iVec4 boneindices;
        int newindex = 0;

        Vertex() = default;
        Vertex(const Vec3& position, const Vec3& normal, const Vec2& texcoords0, const Vec2& texcoords1,
               const Vec4& color);
    };

    // Position, normal, both texture coordinates and colour ascending, component by
    // component; then per bone slot the larger index first, then the larger weight.
    // Binormal, tangent and the new number take no part.
    bool operator<(const Vertex& a, const Vertex& b);
}
