#pragma once

#include "Graphics/VertexArray.h"

namespace Veltrane
{
    // A vertex attribute mirrored in an OpenGL array buffer, uploaded whole whenever the
    // bank changed.
    class OpenGL2VertexArray : public VertexArray
    {
    public:
        unsigned int buffer = 0;
        int uploadedsize = 0;

        // Data types 8 and 2 draw; 0 is the placeholder the surface reader asks for before
        // it reads the real type, and is refused only when the array is used.
        OpenGL2VertexArray(const int type, const int datatype, const int elements);
        ~OpenGL2VertexArray() override;

        VertexArray* Copy() override;
        void Lock() override;
        void Unlock() override;
        void Enable() override;
        void Disable() override;

    private:
        void CheckDataType();
    };
}
