/*
 * Keeps a process-wide set of every live PickInfo so that a dying object can null its pointer in
 * each record. Both constructors register the new record and the destructor unregisters it.
 * Assignment is defaulted, so an assigned record stays registered under its own address. Cut
 * projects a hit onto the segment in double precision.
 */
#include "Geometry/PickInfo.h"

#include <algorithm>
#include <unordered_set>

namespace Veltrane
{
    namespace
    {
        // Held for the life of the process: a record in static storage may die after
        // any static table would.
        std::unordered_set<PickInfo*>& Records()
        {
            static auto* const records = new std::unordered_set<PickInfo*>;
            return *records;
        }
    }

    PickInfo::PickInfo() { Records().insert(this); }

    // A copy must register itself too; otherwise Forget could not clear its pointers.
    PickInfo::PickInfo(const PickInfo& other)
        : Object(other), position(other.position), normal(other.normal), entity(other.entity),
          surface(other.surface), face(other.face), triangle(other.triangle)
    {
        Records().insert(this);
    }

    PickInfo::~PickInfo() { Records().erase(this); }

    std::string PickInfo::GetClassName() { return "PickInfo"; }

    void PickInfo::Forget(const void* object)
    {
        // Comparing as void pointers lets one call serve entities, surfaces and faces; a surface
        // calls Forget(this) as the last step of its destructor.
        for (PickInfo* const record : Records())
        {
            if (static_cast<const void*>(record->entity) == object) record->entity = nullptr;
            if (static_cast<const void*>(record->surface) == object) record->surface = nullptr;
            if (static_cast<const void*>(record->face) == object) record->face = nullptr;
        }
    }

    Vec3 PickInfo::Cut(const Vec3& p0, const Vec3& p1, const Vec3& position)
    {
        const double d[] = {static_cast<double>(p1.x) - p0.x, static_cast<double>(p1.y) - p0.y,
                            static_cast<double>(p1.z) - p0.z};
        const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(length > 0)) return p0;
        const double along = (static_cast<double>(position.x) - p0.x) * d[0] +
                             (static_cast<double>(position.y) - p0.y) * d[1] +
                             (static_cast<double>(position.z) - p0.z) * d[2];
        // For example, p0 (0,0,0), p1 (10,0,0) and position (4,3,0) give along 40 and length 100,
        // so t is 0.4 and the result is (4,0,0). A position past either end clamps to that end.
        const double t = std::min(1.0, std::max(0.0, along / length));
        // An axis the segment does not move along keeps its coordinate exactly.
        return Vec3(static_cast<float>(p0.x + d[0] * t), static_cast<float>(p0.y + d[1] * t),
                    static_cast<float>(p0.z + d[2] * t));
    }
}
