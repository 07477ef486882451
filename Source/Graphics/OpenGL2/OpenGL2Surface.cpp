/*
 * Draws a surface's geometry. The constructor creates the surface's batch and points it back at
 * the surface. Copy makes a new surface on the same driver and fills it through CopyTo. Draw
 * issues one glDrawArrays or glDrawElements call for the chosen primitive type.
 */
#include "Graphics/OpenGL2/OpenGL2Surface.h"

#include <GL/glew.h>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2Batch.h"
#include "Graphics/VertexArray.h"

namespace Veltrane
{
    OpenGL2Surface::OpenGL2Surface()
    {
        batch = new OpenGL2Batch;
        batch->surface = this;
    }

    Surface* OpenGL2Surface::Copy()
    {
        OpenGL2Surface* const copy = new OpenGL2Surface;
        copy->driver = driver;
        CopyTo(copy);
        return copy;
    }

    void OpenGL2Surface::Draw()
    {
        // With no position array, or one whose bank is empty, there are no vertices to draw.
        if (!arrays[Position] || arrays[Position]->bank->GetSize() == 0) return;
        GLenum primitive = GL_TRIANGLES;
        switch (primitivetype)
        {
        case Points: primitive = GL_POINTS; break;
        case Lines: primitive = GL_LINES; break;
        case Triangles: primitive = GL_TRIANGLES; break;
        default: Debug::Error("Invalid draw mode.");
        }
        if (!indices)
        {
            glDrawArrays(primitive, 0, CountVertices());
            return;
        }
        // An index list read empty from a file binds no buffer; it draws nothing.
        const int count = CountIndices();
        if (count == 0) return;
        // The index width follows the stored bytes per index: 4 selects 32-bit indices, and any
        // other value selects 16-bit.
        const GLenum type = bytesperindice == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        Debug::Assert(glGetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING) != 0, "Assert failed.");
        // A null pointer makes the indices start at offset 0 in the bound element buffer.
        glDrawElements(primitive, count, type, nullptr);
    }
}
