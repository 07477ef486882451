/*
 * Pivot adds no data to Entity; a factory registered under PivotClass lets the reader make one by
 * class id.
 */
#include "Entities/Pivot.h"

namespace Veltrane
{
    namespace
    {
        // The block reader makes pivots by their class id.
        [[maybe_unused]] const bool pivotRegistered =
            (Object::RegisterFactory(Object::PivotClass, []() -> Object* { return Pivot::Create(); }), true);
    }

    Pivot::Pivot() { classid = PivotClass; }

    Pivot* Pivot::Create(Entity* parent)
    {
        Pivot* const pivot = new Pivot;
        if (parent) pivot->SetParent(parent, false);
        pivot->UpdateOctreeNode(false);
        return pivot;
    }

    // Copy duplicates into a bare new Pivot with mode 1; Instance duplicates with mode 0 into one
    // from Create, whose octree node is already updated.
    Entity* Pivot::Copy(const bool recursive) { return Duplicate(new Pivot, recursive, 1); }

    Entity* Pivot::Instance(const bool recursive) { return Duplicate(Create(nullptr), recursive, 0); }

    std::string Pivot::GetClassName() { return "Pivot"; }
}
