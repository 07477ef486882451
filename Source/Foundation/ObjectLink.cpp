/*
 * Keeps one process-wide table from each object to every ObjectLink that names it, so that
 * deleting the object can null all of them at once. Construction, copying, assignment and
 * destruction all go through Set, which moves a link between table entries, so a link sits in the
 * table exactly while its target is non-null. The object's delete hook is added when its first
 * link arrives and removed when its last one leaves; Destroyed is that hook.
 */
#include "Foundation/ObjectLink.h"

#include <unordered_map>

#include "Foundation/Object.h"

namespace Veltrane
{
    namespace
    {
        // A multimap, because many links may name one object; each link is stored once, under its
        // own target.
        typedef std::unordered_multimap<Object*, ObjectLink*> LinkTable;

        // Held for the life of the process: links in static records (the event queue)
        // may be destroyed after any static table would be.
        LinkTable& Links()
        {
            static LinkTable* const links = new LinkTable;
            return *links;
        }
    }

    ObjectLink::ObjectLink(Object* target) { Set(target); }

    ObjectLink::ObjectLink(const ObjectLink& other) { Set(other.target); }

    ObjectLink& ObjectLink::operator=(const ObjectLink& other)
    {
        Set(other.target);
        return *this;
    }

    ObjectLink& ObjectLink::operator=(Object* object)
    {
        Set(object);
        return *this;
    }

    ObjectLink::~ObjectLink() { Set(nullptr); }

    void ObjectLink::Set(Object* object)
    {
        // Setting the current target does nothing, which also covers null to null and
        // self-assignment.
        if (object == target) return;
        LinkTable& links = Links();
        if (target)
        {
            const auto range = links.equal_range(target);
            for (auto it = range.first; it != range.second; ++it)
            {
                // Only this link's entry is removed; the loop stops at once because erase
                // invalidates the iterator.
                if (it->second != this) continue;
                links.erase(it);
                break;
            }
            // The last link takes the object's delete hook with it.
            if (links.find(target) == links.end()) target->RemoveHook(Object::DeleteHook, &ObjectLink::Destroyed);
        }
        target = object;
        if (!target) return;
        if (links.find(target) == links.end()) target->AddHook(Object::DeleteHook, &ObjectLink::Destroyed);
        links.emplace(target, this);
    }

    void ObjectLink::Destroyed(Object* object)
    {
        LinkTable& links = Links();
        const auto range = links.equal_range(object);
        // Targets are nulled before the entries go, so a later Set or destructor on these links
        // skips the table and the freed object.
        for (auto it = range.first; it != range.second; ++it) it->second->target = nullptr;
        links.erase(range.first, range.second);
    }
}
