#include "Entities/Pivot.h"

namespace Veltrane
{
    namespace
    {
        // The block reader makes pivots by their class id.
        [[maybe_unused]] const bool registered =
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

    // Settings and children are carried over by the copying steps, which come with
    // copying; until then a copy is a fresh pivot.
    Entity* Pivot::Copy(const bool) { return new Pivot; }

    Entity* Pivot::Instance(const bool) { return Create(nullptr); }

    std::string Pivot::GetClassName() { return "Pivot"; }
}
