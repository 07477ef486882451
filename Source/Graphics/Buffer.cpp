/*
 * Tracks the driver's current render target and the textures a buffer holds. Visit enables a
 * buffer for a scope and re-enables the earlier target afterwards. Keeps on both let a target
 * released meanwhile be detected, not used.
 */
#include "Graphics/Buffer.h"

#include "Foundation/System.h"
#include "Graphics/Context.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Texture.h"

namespace Veltrane
{
    Buffer::Visit::Visit(Buffer& buffer)
        : buffer(buffer), previous(buffer.driver ? buffer.driver->currentbuffer : nullptr), bufferkeep(&buffer),
          previouskeep(previous)
    {
        // When the buffer is already current, nothing is enabled here and the destructor does
        // nothing either.
        if (previous != &buffer) buffer.Enable();
    }

    Buffer::Visit::~Visit()
    {
        // previous is null without a driver or a current target; a released one is skipped.
        if (previous && previous != &buffer && !previous->Released()) previous->Enable();
    }

    Buffer::Buffer() : driver(GraphicsDriver::GetCurrent()) {}

    Buffer::~Buffer()
    {
        if (driver) driver->Forget(this);
        // Drops the hold taken on each attached texture.
        for (Texture* const texture : colortextures)
            if (texture) texture->ReleaseHold();
        if (depthtexture) depthtexture->ReleaseHold();
    }

    void Buffer::Retire()
    {
        if (driver) driver->Forget(this);
    }

    int Buffer::CountColorTextures()
    {
        // Counting stops at the first empty slot: textures in slots 0 and 2 count as 1.
        int count = 0;
        while (count < MaxColorTextures && colortextures[count]) ++count;
        return count;
    }

    bool Buffer::ReadSize(int& width, int& height)
    {
        // The keep holds the buffer while GetWidth and GetHeight run, so Released can report
        // whether it ended meanwhile.
        const Keep keep(this);
        width = GetWidth();
        height = GetHeight();
        return !Released();
    }

    Texture* Buffer::GetColorTexture(const int index) { return colortextures[index]; }

    Texture* Buffer::GetDepthTexture() { return depthtexture; }

    void Buffer::Enable()
    {
        if (driver) driver->currentbuffer = this;
    }

    void Buffer::Disable()
    {
        // Falls back to the window's context as the target.
        if (driver) driver->currentbuffer = driver->currentcontext;
    }

    std::string Buffer::GetClassName() { return "Buffer"; }

    Buffer* Buffer::Create(const int width, const int height, const int colortextures, const int depth,
        const int samples)
    {
        GraphicsDriver* const driver = GraphicsDriver::GetCurrent();
        if (driver) return driver->CreateBuffer(width, height, colortextures, depth, samples);
        // Without a driver there is nothing to create.
        System::Print("No graphics driver!!!");
        return nullptr;
    }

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
