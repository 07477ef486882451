#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace Veltrane
{
    class Entity;

    // A list of entities that grows at its front and that an entity leaves in constant
    // time through the place it recorded on entering. The entities sit in one array, the
    // newest last, so that walks over thousands of them read memory in order: a leaving
    // entity leaves a hole, and the holes are squeezed out while no walk runs. A walk that
    // calls out (scripts, hooks, releases) runs through a Walk, which survives the callee
    // removing any entity of the list, the current one included.
    class EntityList
    {
    public:
        // An entity's place in one list; the list keeps it up to date when it squeezes.
        struct Link
        {
            int index = -1;
        };

        // The entities, newest first.
        class Items
        {
        public:
            class const_iterator
            {
            public:
                typedef std::forward_iterator_tag iterator_category;
                typedef Entity* value_type;
                typedef std::ptrdiff_t difference_type;
                typedef Entity* const* pointer;
                typedef Entity* const& reference;

                const_iterator(const std::vector<Entity*>& slots, const int index);
                reference operator*() const { return (*slots)[index]; }
                const_iterator& operator++();
                bool operator==(const const_iterator& other) const { return index == other.index; }
                bool operator!=(const const_iterator& other) const { return index != other.index; }

            private:
                const std::vector<Entity*>* slots;
                int index;
            };
            typedef const_iterator iterator;

            const_iterator begin() const { return const_iterator(slots, static_cast<int>(slots.size()) - 1); }
            const_iterator end() const { return const_iterator(slots, -1); }
            // The newest entity; the list must not be empty.
            Entity* front() const { return *begin(); }

        private:
            friend class EntityList;
            std::vector<Entity*> slots;
            // Where each slot's entity keeps its link, to move it along when the slots squeeze.
            std::vector<Link*> owners;
        };

        // A position in a running walk. Removing the entity under it marks it gone; the
        // walk goes on with the entities after it.
        class Walk
        {
        public:
            explicit Walk(EntityList& list);
            ~Walk();
            Walk(const Walk&) = delete;
            Walk& operator=(const Walk&) = delete;

            // Steps to the next entity; false at the end.
            bool Next();
            Entity* Current() const { return list.items.slots[current]; }
            // The entity the given number of steps ahead counting holes as steps, or null
            // when there is none; for prefetching, so it never waits on memory itself.
            Entity* Ahead(const int steps) const
            {
                return current >= steps ? list.items.slots[current - steps] : nullptr;
            }
            // The current entity has left the list (it may be destroyed).
            bool Gone() const { return Current() == nullptr; }
            // Takes the current entity out of the list.
            void EraseCurrent();

        private:
            EntityList& list;
            int current;
        };

        Items items;

        EntityList() = default;
        EntityList(const EntityList&) = delete;
        EntityList& operator=(const EntityList&) = delete;

        // Puts the entity at the front; the link records its place until it leaves.
        void PushFront(Entity* entity, Link& link);
        // Takes out the entity placed at the link, which is reset.
        void Erase(Link& link);
        std::size_t Size() const { return items.slots.size() - holes; }
        bool Empty() const { return Size() == 0; }
        // The entity at the index, newest first; the index lies below Size(). Counted
        // from whichever end is nearer or from the entity of the last answer, so that
        // asking for every entity in turn costs a step an entity.
        Entity* At(const int index);

    private:
        std::size_t holes = 0;
        int walks = 0;
        // The slot of the last answer and its index; -1 when unknown. The list's changes
        // move the index along, or forget it when they move the slots.
        int markslot = -1;
        int markindex = -1;

        // Drops the holes at the front at once and squeezes out all of them once they are
        // as many as the entities; never while a walk runs, whose positions are indices.
        void Squeeze();
    };
}
