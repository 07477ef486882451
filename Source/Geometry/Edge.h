#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    class Face;

    // The meeting of two hull faces along two corners, in the order in which the first
    // face that uses them runs through them.
    class Edge : public Object
    {
    public:
        int vertex0 = 0;
        int vertex1 = 0;
        Face* face0 = nullptr;
        // Null while only one face has the edge.
        Face* face1 = nullptr;

        virtual Edge* Copy();
    };
}
