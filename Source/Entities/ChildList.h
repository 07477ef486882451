#pragma once

#include <cstddef>
#include <list>

namespace Veltrane
{
    class Entity;

    // An entity's children, the most recently attached first, with the part of a list's
    // interface the engine uses. A child leaves in constant time through the place
    // push_front gave it. By index the list walks from whichever is nearest, its front,
    // its back or the child it last answered, so that asking for every child in turn,
    // either way round, costs a step a child; its changes move that bookmark along or drop
    // it, and the answers are those of a walk from the front.
    class ChildList
    {
    public:
        typedef std::list<Entity*>::iterator iterator;
        typedef std::list<Entity*>::const_iterator const_iterator;

        iterator begin() { return items.begin(); }
        iterator end() { return items.end(); }
        const_iterator begin() const { return items.begin(); }
        const_iterator end() const { return items.end(); }
        bool empty() const { return items.empty(); }
        std::size_t size() const { return items.size(); }
        Entity* front() const { return items.front(); }
        Entity* back() const { return items.back(); }

        // Puts the child first; the place stays valid until the child is erased.
        iterator push_front(Entity* child);
        void erase(iterator place);
        template <typename Compare> void sort(Compare compare)
        {
            Forget();
            items.sort(compare);
        }
        // The child at the index, counted from the front; the index lies within the list.
        Entity* At(const int index);

    private:
        std::list<Entity*> items;
        iterator mark;
        // The index of the child at the mark; -1 without a mark.
        int markindex = -1;

        void Forget() { markindex = -1; }
    };
}
