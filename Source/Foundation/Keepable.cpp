#include "Foundation/Keepable.h"

#include <utility>

#include "Foundation/Debug.h"

namespace Veltrane
{
    // The kinds keep the layout they had as plain objects.
    static_assert(sizeof(Keepable) == sizeof(Object), "a keepable object is no larger than an object");

    Keepable::Keep::Keep(Keepable* object) : object(object && object->refcount > 0 ? object : nullptr)
    {
        if (this->object) this->object->AddKeep();
    }

    Keepable::Keep::Keep(Keep&& other) noexcept : object(std::exchange(other.object, nullptr)) {}

    Keepable::Keep::~Keep()
    {
        if (object) object->EndKeep();
    }

    // An object noted while it was being destroyed is not kept.
    void Keepable::KeepList::KeepNoted()
    {
        for (; kept < count; ++kept)
        {
            Keepable*& object = kept < Inline ? first[kept] : rest[kept - Inline];
            if (object && object->refcount > 0)
                object->AddKeep();
            else
                object = nullptr;
        }
    }

    void Keepable::KeepList::Clear()
    {
        // One at a time from the end: an object whose keep ends here may be deleted, and
        // what its destruction releases may run scripts.
        while (count > 0)
        {
            Keepable* object = nullptr;
            if (count > Inline)
            {
                object = rest.back();
                rest.pop_back();
            }
            else
            {
                object = first[count - 1];
            }
            --count;
            if (count < kept)
            {
                kept = count;
                if (object) object->EndKeep();
            }
        }
    }

    int Keepable::Release()
    {
        if (refcount == 0) Debug::Error("Object reference count error.");
        if (retired)
        {
            // Gone for scripts and holders already: only a reference taken since comes
            // back here, and an unbalanced release (a world giving back the list's
            // reference of everything in it) changes nothing.
            if (refcount > keeps && --refcount == 0) delete this;
            return 0;
        }
        const uint32_t visible = refcount - keeps;
        if (visible > 1)
        {
            --refcount;
            return static_cast<int>(visible - 1);
        }
        // The last reference; released again by a script while the object retires, it
        // is already on its way out.
        if (retiring) return 0;
        if (Retiring()) delete this;
        return 0;
    }

    int Keepable::AddRef()
    {
        if (refcount == 0) Debug::Error("Object reference count error.");
        ++refcount;
        return GetRefCount();
    }

    int Keepable::GetRefCount() { return retired ? 0 : static_cast<int>(refcount - keeps); }

    void Keepable::Discard()
    {
        if (refcount == 0 || retiring) return;
        if (!retired)
        {
            if (Retiring()) delete this;
            return;
        }
        refcount = keeps;
        if (keeps == 0) delete this;
    }

    bool Keepable::Retiring()
    {
        retiring = 1;
        Retire();
        retiring = 0;
        // Scripts lose their handle before any destruction, as they would with the
        // object gone.
        Unbind();
        retired = 1;
        refcount = keeps;
        return keeps == 0;
    }
}
