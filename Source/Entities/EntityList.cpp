#include "Entities/EntityList.h"

#include <algorithm>
#include <iterator>

namespace Veltrane
{
    EntityList::Walk::Walk(EntityList& list) : list(list), current(list.items.end()), next(list.items.begin())
    {
        list.walks.push_back(this);
    }

    EntityList::Walk::~Walk()
    {
        std::vector<Walk*>& walks = list.walks;
        walks.erase(std::find(walks.begin(), walks.end(), this));
    }

    bool EntityList::Walk::Next()
    {
        if (next == list.items.end()) return false;
        current = next++;
        gone = false;
        return true;
    }

    Entity* EntityList::Walk::Ahead() const
    {
        if (next == list.items.end()) return nullptr;
        const Link after = std::next(next);
        if (after != list.items.end()) __builtin_prefetch(&*after);
        return *next;
    }

    void EntityList::Walk::EraseCurrent()
    {
        if (!gone) list.Erase(current);
    }

    void EntityList::Erase(const Link link)
    {
        for (Walk* const walk : walks)
        {
            if (walk->next == link) ++walk->next;
            if (!walk->gone && walk->current == link) walk->gone = true;
        }
        items.erase(link);
    }
}
