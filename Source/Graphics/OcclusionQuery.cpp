/*
 * Deletes a dying owner's queries, each of which unhooks itself through Unlink while a camera is
 * set, then clears its pointers.
 */
#include "Graphics/OcclusionQuery.h"

namespace Veltrane
{
    void (*OcclusionQuery::Unlink)(OcclusionQuery& query) = nullptr;

    void OcclusionQuery::DeleteAll(std::map<Camera*, OcclusionQuery*>& owned)
    {
        std::map<Camera*, OcclusionQuery*> dying;
        // Swapping first means Unlink, which erases from the owner's map, never changes the map
        // being walked.
        dying.swap(owned);
        for (const auto& entry : dying) delete entry.second;
    }

    OcclusionQuery::~OcclusionQuery()
    {
        if (camera && Unlink) Unlink(*this);
        camera = nullptr;
        entity = nullptr;
        node = nullptr;
    }
}
