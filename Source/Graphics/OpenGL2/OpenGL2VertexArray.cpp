/*
 * Keeps a vertex attribute's data in a CPU-side bank and mirrors it into an OpenGL array buffer,
 * which Enable uploads lazily before pointing the attribute at it. Unlock marks the bank as
 * changed. Enable uploads again when that mark is set, when the bank's size differs from the last
 * upload, or when no buffer exists yet. Lock does the whole upload and clears the mark.
 */
#include "Graphics/OpenGL2/OpenGL2VertexArray.h"

#include <GL/glew.h>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"

namespace Veltrane
{
    OpenGL2VertexArray::OpenGL2VertexArray(const int type, const int datatype, const int elements)
    {
        // Construction accepts only 0, UnsignedByte and Float; any other type is reported at once.
        if (datatype != 0 && datatype != UnsignedByte && datatype != Float) Debug::Error("");
        this->type = type;
        this->datatype = datatype;
        this->elements = elements;
        bank = Bank::Create(0);
    }

    OpenGL2VertexArray::~OpenGL2VertexArray()
    {
        delete bank;
        if (buffer) glDeleteBuffers(1, &buffer);
    }

    VertexArray* OpenGL2VertexArray::Copy()
    {
        OpenGL2VertexArray* const copy = new OpenGL2VertexArray(type, datatype, elements);
        // The constructor's empty bank is swapped for a copy of this one, and the buffer name
        // stays 0, so the copy uploads its own buffer on its first Enable.
        delete copy->bank;
        copy->bank = bank->Copy();
        copy->dynamic = dynamic;
        return copy;
    }

    void OpenGL2VertexArray::CheckDataType()
    {
        if (datatype != UnsignedByte && datatype != Float) Debug::Error("Unknown vertex array variable type.");
    }

    void OpenGL2VertexArray::Lock()
    {
        // An empty bank uploads nothing and creates no buffer.
        if (bank->GetSize() == 0) return;
        if (!buffer) glGenBuffers(1, &buffer);
        CheckDataType();
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, bank->GetSize(), bank->buf, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        uploadedsize = bank->GetSize();
        changed = false;
    }

    void OpenGL2VertexArray::Unlock() { changed = true; }

    void OpenGL2VertexArray::Enable()
    {
        if (bank->GetSize() == 0) return;
        CheckDataType();
        // The upload happens here rather than at Unlock, so several edits between uses cost one
        // upload.
        if (changed || bank->GetSize() != uploadedsize || !buffer) Lock();
        const GLenum gltype = datatype == Float ? GL_FLOAT : GL_UNSIGNED_BYTE;
        // Unsigned bytes are normalized: a stored 255 reaches the shader as 1.0 and 128 as about
        // 0.502.
        const GLboolean normalized = datatype == UnsignedByte ? GL_TRUE : GL_FALSE;
        glEnableVertexAttribArray(static_cast<GLuint>(type));
        if (buffer)
        {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glVertexAttribPointer(static_cast<GLuint>(type), elements, gltype, normalized, 0, nullptr);
        }
        else
        {
            // No buffer name could be made: the attribute reads the bank itself.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glVertexAttribPointer(static_cast<GLuint>(type), elements, gltype, normalized, 0, bank->buf);
        }
    }

    void OpenGL2VertexArray::Disable() { glDisableVertexAttribArray(static_cast<GLuint>(type)); }
}
