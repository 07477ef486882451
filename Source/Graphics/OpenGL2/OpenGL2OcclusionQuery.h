#pragma once

#include "Graphics/OcclusionQuery.h"

namespace Veltrane
{
    class GraphicsDriver;

    // One query object of GL_SAMPLES_PASSED. Its answer is read only once the library
    // reports it available, so asking never stalls the frame.
    class OpenGL2OcclusionQuery : public OcclusionQuery
    {
    public:
        GraphicsDriver* driver = nullptr;
        unsigned int query = 0;
        unsigned int result = 100;
        bool running = false;
        bool issued = false;
        bool pending = false;

        // Makes the library's query only where the driver supports queries.
        explicit OpenGL2OcclusionQuery(GraphicsDriver* driver);
        ~OpenGL2OcclusionQuery() override;

        void Reset() override;
        void Begin() override;
        void End() override;
        unsigned int GetResult() override;
        int GetState() override;
    };
}
