#pragma once

#include <string>

#include "Foundation/Object.h"

namespace Veltrane
{
    class GraphicsDriver;

    // A render target: whatever is drawn goes to the driver's current one, a window's
    // context or an offscreen buffer.
    class Buffer : public Object
    {
    public:
        GraphicsDriver* driver;
        bool iscontext = false;

        Buffer();
        ~Buffer() override;

        // The component selects what is read; the caller provides width x height x 4 bytes.
        virtual void GetPixels(char* data, const int component) = 0;
        // Bit value 1 clears depth, bit value 2 colour.
        virtual void Clear(const int mask) = 0;
        virtual void Enable();
        virtual void Disable();
        virtual int GetWidth() = 0;
        virtual int GetHeight() = 0;
        std::string GetClassName() override;

        static Buffer* GetCurrent();
        // Stores the target without touching the graphics state.
        static void SetCurrent(Buffer* buffer);
    };
}
