/*
 * The copy keeps the same face pointers; ConvexHull::Copy repoints them.
 */
#include "Geometry/Edge.h"

namespace Veltrane
{
    Edge* Edge::Copy()
    {
        Edge* const copy = new Edge;
        copy->vertex0 = vertex0;
        copy->vertex1 = vertex1;
        copy->face0 = face0;
        copy->face1 = face1;
        return copy;
    }
}
