/*
 * Keeps index data in a bank and mirrors it into an OpenGL element array buffer when needed.
 * Unlock marks the data changed. Enable re-uploads through Lock when there is no buffer yet, the
 * size differs from the last upload, or a change is marked, and then binds the buffer.
 */
#include "Graphics/OpenGL2/OpenGL2IndiceArray.h"

#include <GL/glew.h>

#include "Foundation/Bank.h"
#include "Foundation/Debug.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    OpenGL2IndiceArray::OpenGL2IndiceArray(int, int) { bank = Bank::Create(0); }

    OpenGL2IndiceArray::~OpenGL2IndiceArray()
    {
        delete bank;
        if (buffer) glDeleteBuffers(1, &buffer);
    }

    IndiceArray* OpenGL2IndiceArray::Copy()
    {
        OpenGL2IndiceArray* const copy = new OpenGL2IndiceArray(0, 0);
        // The constructor's fresh bank is swapped for a copy of this one. The copy's buffer stays
        // 0, so it uploads its own on its first Enable.
        delete copy->bank;
        copy->bank = bank->Copy();
        copy->dynamic = dynamic;
        return copy;
    }

    void OpenGL2IndiceArray::Lock()
    {
        // An empty bank uploads nothing and leaves changed set.
        if (bank->GetSize() == 0) return;
        if (!buffer) glGenBuffers(1, &buffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bank->GetSize(), bank->buf, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        uploadedsize = bank->GetSize();
        changed = false;
    }

    void OpenGL2IndiceArray::Unlock() { changed = true; }

    void OpenGL2IndiceArray::Enable()
    {
        if (bank->GetSize() == 0) return;
        if (!buffer || bank->GetSize() != uploadedsize || changed) Lock();
        Debug::Assert(buffer != 0, "Assert failed.");
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        glCheckError();
    }

    void OpenGL2IndiceArray::Disable()
    {
        if (buffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}
