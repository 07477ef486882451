#pragma once

#include "Graphics/IndiceArray.h"

namespace Veltrane
{
    // An index list mirrored in an OpenGL element array buffer.
    class OpenGL2IndiceArray : public IndiceArray
    {
    public:
        unsigned int buffer = 0;
        int uploadedsize = 0;

        // Both values are ignored: the width of an index is the surface's.
        OpenGL2IndiceArray(const int a, const int b);
        ~OpenGL2IndiceArray() override;

        IndiceArray* Copy() override;
        void Lock() override;
        void Unlock() override;
        void Enable() override;
        void Disable() override;
    };
}
