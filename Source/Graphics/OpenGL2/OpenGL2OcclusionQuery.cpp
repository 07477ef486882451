/*
 * Runs one GL_SAMPLES_PASSED query through Begin, End and GetState. End marks the query issued and
 * pending. GetState polls for availability and, once the count is available, fetches it into
 * result, which GetResult returns.
 */
#include "Graphics/OpenGL2/OpenGL2OcclusionQuery.h"

#include <GL/glew.h>

#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    OpenGL2OcclusionQuery::OpenGL2OcclusionQuery(GraphicsDriver* driver) : driver(driver)
    {
        if (driver && driver->occlusionqueriessupported) glGenQueries(1, &query);
    }

    OpenGL2OcclusionQuery::~OpenGL2OcclusionQuery()
    {
        if (query) glDeleteQueries(1, &query);
    }

    void OpenGL2OcclusionQuery::Reset()
    {
        running = issued = pending = false;
        // Until a fresh count is fetched, GetResult returns 1000.
        result = 1000;
    }

    void OpenGL2OcclusionQuery::Begin()
    {
        glBeginQuery(GL_SAMPLES_PASSED, query);
        running = true;
    }

    void OpenGL2OcclusionQuery::End()
    {
        glEndQuery(GL_SAMPLES_PASSED);
        running = false;
        issued = pending = true;
    }

    unsigned int OpenGL2OcclusionQuery::GetResult() { return result; }

    int OpenGL2OcclusionQuery::GetState()
    {
        if (running) return Running;
        if (!issued) return NotIssued;
        if (!pending) return Ready;
        GLuint available = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) return Waiting;
        // Clearing pending first means later calls return Ready without asking the library again.
        pending = false;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &result);
        return Ready;
    }
}
