#include "Entities/ChildList.h"

#include <cstdlib>
#include <iterator>

namespace Veltrane
{
    ChildList::iterator ChildList::push_front(Entity* child)
    {
        items.push_front(child);
        if (markindex >= 0) ++markindex;
        return items.begin();
    }

    void ChildList::erase(const iterator place)
    {
        if (markindex >= 0)
        {
            // The mark stays on the same index when its own child goes, or one lower when
            // the child before it goes; elsewhere its index is unknown.
            if (place == mark)
                mark = std::next(mark);
            else if (markindex > 0 && place == std::prev(mark))
                --markindex;
            else
                Forget();
            if (mark == items.end()) Forget();
        }
        items.erase(place);
    }

    Entity* ChildList::At(const int index)
    {
        const int last = static_cast<int>(items.size()) - 1;
        int from = 0;
        iterator it = items.begin();
        if (last - index < index - from)
        {
            from = last;
            it = std::prev(items.end());
        }
        if (markindex >= 0 && std::abs(index - markindex) < std::abs(index - from))
        {
            from = markindex;
            it = mark;
        }
        std::advance(it, index - from);
        mark = it;
        markindex = index;
        return *it;
    }
}
