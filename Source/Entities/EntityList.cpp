#include "Entities/EntityList.h"

#include <cstdlib>

namespace Veltrane
{
    namespace
    {
        // Fewer holes than this are left alone: squeezing a short list gains nothing.
        constexpr std::size_t FewHoles = 16;
    }

    EntityList::Items::const_iterator::const_iterator(const std::vector<Entity*>& slots, const int index)
        : slots(&slots), index(index)
    {
        while (this->index >= 0 && !slots[this->index]) --this->index;
    }

    EntityList::Items::const_iterator& EntityList::Items::const_iterator::operator++()
    {
        --index;
        while (index >= 0 && !(*slots)[index]) --index;
        return *this;
    }

    EntityList::Walk::Walk(EntityList& list) : list(list), current(static_cast<int>(list.items.slots.size()))
    {
        ++list.walks;
    }

    EntityList::Walk::~Walk()
    {
        if (--list.walks == 0) list.Squeeze();
    }

    bool EntityList::Walk::Next()
    {
        const std::vector<Entity*>& slots = list.items.slots;
        do
            --current;
        while (current >= 0 && !slots[current]);
        return current >= 0;
    }

    void EntityList::Walk::EraseCurrent()
    {
        if (!Gone()) list.Erase(*list.items.owners[current]);
    }

    void EntityList::PushFront(Entity* entity, Link& link)
    {
        link.index = static_cast<int>(items.slots.size());
        items.slots.push_back(entity);
        items.owners.push_back(&link);
        if (markindex >= 0) ++markindex;
    }

    void EntityList::Erase(Link& link)
    {
        if (link.index < 0) return;
        // A newer entity leaving moves the mark's index down; the mark's own leaving
        // leaves its slot a hole, from which the next answer steps on as well.
        if (markindex >= 0 && link.index > markslot) --markindex;
        items.slots[link.index] = nullptr;
        items.owners[link.index] = nullptr;
        link.index = -1;
        ++holes;
        Squeeze();
    }

    void EntityList::Squeeze()
    {
        if (walks > 0 || holes == 0) return;
        std::vector<Entity*>& slots = items.slots;
        std::vector<Link*>& owners = items.owners;
        while (!slots.empty() && !slots.back())
        {
            slots.pop_back();
            owners.pop_back();
            --holes;
        }
        if (markslot >= static_cast<int>(slots.size())) markslot = markindex = -1;
        if (holes < FewHoles || holes < slots.size() - holes) return;
        markslot = markindex = -1;
        std::size_t kept = 0;
        for (std::size_t n = 0; n < slots.size(); ++n)
        {
            if (!slots[n]) continue;
            slots[kept] = slots[n];
            owners[kept] = owners[n];
            owners[kept]->index = static_cast<int>(kept);
            ++kept;
        }
        slots.resize(kept);
        owners.resize(kept);
        holes = 0;
    }

    Entity* EntityList::At(const int index)
    {
        const std::vector<Entity*>& slots = items.slots;
        const int count = static_cast<int>(Size());
        // Index 0 is the newest entity, in the highest slot. A walk starts above the top
        // (before index 0) or below the bottom (after the last index).
        int slot = static_cast<int>(slots.size()), at = -1;
        if (count - index < index + 1)
        {
            slot = -1;
            at = count;
        }
        if (markindex >= 0 && std::abs(index - markindex) < std::abs(index - at))
        {
            slot = markslot;
            at = markindex;
            // The mark's entity has left: its hole lies after index markindex - 1 and
            // before the entity that now has index markindex.
            if (!slots[slot] && index >= markindex) at = markindex - 1;
        }
        while (at != index)
        {
            const int step = at < index ? -1 : 1;
            do
                slot += step;
            while (!slots[slot]);
            at -= step;
        }
        markslot = slot;
        markindex = index;
        return slots[slot];
    }
}
