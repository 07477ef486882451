#include "Geometry/PickInfo.h"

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
        for (PickInfo* const record : Records())
        {
            if (static_cast<const void*>(record->entity) == object) record->entity = nullptr;
            if (static_cast<const void*>(record->surface) == object) record->surface = nullptr;
            if (static_cast<const void*>(record->face) == object) record->face = nullptr;
        }
    }
}
