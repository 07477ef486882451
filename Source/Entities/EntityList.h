#pragma once

#include <cstddef>
#include <list>
#include <vector>

namespace Veltrane
{
    class Entity;

    // A list of entities that grows at its front and that an entity leaves in constant
    // time through the position it recorded on entering. A walk that calls out (scripts,
    // hooks, releases) runs through a Walk, which survives the callee removing any entity
    // of the list, the current one included.
    class EntityList
    {
    public:
        typedef std::list<Entity*>::iterator Link;

        // A position in a running walk. Removing the entity under it moves `next` on and
        // marks `current` gone.
        class Walk
        {
        public:
            explicit Walk(EntityList& list);
            ~Walk();
            Walk(const Walk&) = delete;
            Walk& operator=(const Walk&) = delete;

            // Steps to the next entity; false at the end.
            bool Next();
            Entity* Current() const { return *current; }
            // The entity the next step reaches, or null at the end; the list's link after
            // it is fetched into the cache meanwhile.
            Entity* Ahead() const;
            // The current entity has left the list (it may be destroyed).
            bool Gone() const { return gone; }
            // Takes the current entity out of the list.
            void EraseCurrent();

        private:
            friend class EntityList;
            EntityList& list;
            Link current;
            Link next;
            bool gone = true;
        };

        std::list<Entity*> items;

        Link PushFront(Entity* entity)
        {
            items.push_front(entity);
            return items.begin();
        }
        void Erase(Link link);
        std::size_t Size() const { return items.size(); }
        bool Empty() const { return items.empty(); }

    private:
        std::vector<Walk*> walks;
    };
}
