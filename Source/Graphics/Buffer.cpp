#include "Graphics/Buffer.h"

#include "Graphics/Context.h"
#include "Graphics/GraphicsDriver.h"

namespace Veltrane
{
    Buffer::Buffer() : driver(GraphicsDriver::GetCurrent()) {}

    Buffer::~Buffer()
    {
        if (driver) driver->Forget(this);
    }

    void Buffer::Enable()
    {
        if (driver) driver->currentbuffer = this;
    }

    void Buffer::Disable()
    {
        if (driver) driver->currentbuffer = driver->currentcontext;
    }

    std::string Buffer::GetClassName() { return "Buffer"; }

    Buffer* Buffer::GetCurrent()
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        return driver ? driver->currentbuffer : nullptr;
    }

    void Buffer::SetCurrent(Buffer* buffer)
    {
        if (GraphicsDriver* const driver = GraphicsDriver::GetCurrent()) driver->currentbuffer = buffer;
    }
}
