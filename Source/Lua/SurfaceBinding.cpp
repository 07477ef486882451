/*
 * Supplies the shorter Surface forms that scripts call. Pick passes a zero Vec3 and false as the
 * engine's last two arguments. Each shorter AddVertex adds one default and calls the next longer
 * form: a zero normal, then zero texture coordinates twice, then an all-ones Vec4.
 */
#include "Lua/SurfaceBinding.h"

namespace VeltraneLua
{
    using Veltrane::Surface;
    using Veltrane::Vec2;
    using Veltrane::Vec3;
    using Veltrane::Vec4;

    bool Pick(Surface* const surface, const Vec3& p0, const Vec3& p1, Veltrane::PickInfo& pick)
    {
        return surface->Pick(p0, p1, pick, Vec3(0, 0, 0), false);
    }

    int AddVertex(Surface* const surface, const Vec3& position)
    {
        return AddVertex(surface, position, Vec3(0, 0, 0));
    }

    int AddVertex(Surface* const surface, const Vec3& position, const Vec3& normal)
    {
        return AddVertex(surface, position, normal, Vec2(0, 0));
    }

    int AddVertex(Surface* const surface, const Vec3& position, const Vec3& normal, const Vec2& texcoords0)
    {
        return AddVertex(surface, position, normal, texcoords0, Vec2(0, 0));
    }

    // Only this form calls the engine; the others chain into it. To change the default for one
    // attribute, change the form that leaves that attribute out.
    int AddVertex(Surface* const surface, const Vec3& position, const Vec3& normal, const Vec2& texcoords0,
                  const Vec2& texcoords1)
    {
        return surface->AddVertex(position, normal, texcoords0, texcoords1, Vec4(1, 1, 1, 1));
    }
}
