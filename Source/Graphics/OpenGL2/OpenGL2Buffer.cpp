/*
 * An OpenGL 2 framebuffer for render targets. Init creates the framebuffer with its own colour and
 * depth textures, SetColorTexture and SetDepthTexture swap attachments through Replace, which
 * restores the old one on failure, and Enable binds it with a projection in pixels. Framebuffer
 * work runs with the driver's dummy context current, and the current context is restored
 * afterwards. Width and height come from the attached textures, not from stored values. Replaced
 * attachments are held and the old ones released.
 */
#include "Graphics/OpenGL2/OpenGL2Buffer.h"

#include <GL/glew.h>

#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Graphics/OpenGL2/OpenGL.h"
#include "Graphics/OpenGL2/OpenGL2GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL2Texture.h"

namespace Veltrane
{
    OpenGL2Buffer::~OpenGL2Buffer()
    {
        // A buffer whose Init never made a framebuffer has nothing to delete.
        if (!framebuffer) return;
        glCheckError();
        OpenGL2GraphicsDriver* const graphics = GetDriver();
        Debug::Assert(graphics && graphics->backgroundcontext, "Assert failed.");
        // The framebuffer is deleted in the dummy context, the one Init and Replace use to create
        // and bind it.
        graphics->EnableDummyContext();
        glCheckError();
        glDeleteFramebuffers(1, &framebuffer);
        glCheckError();
        graphics->EnableCurrentContext();
        glCheckError();
    }

    OpenGL2GraphicsDriver* OpenGL2Buffer::GetDriver() { return static_cast<OpenGL2GraphicsDriver*>(driver); }

    bool OpenGL2Buffer::Init(const int width, const int height, const int colorcount, const int depth,
        const int samples)
    {
        // Every return below goes back to the current context, through Fail or at the end.
        GetDriver()->EnableDummyContext();
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glCheckError();
        // Colour counts above MaxColorTextures are capped at that count.
        for (int index = 0; index < colorcount && index < MaxColorTextures; ++index)
        {
            colortextures[index] = Adopted(Texture::Create(width, height, Texture::RGBA, 0, 1, samples));
            // Any failed texture or attachment ends Init at once, leaving the later slots empty.
            if (!colortextures[index] || !Attach(GL_COLOR_ATTACHMENT0 + index, colortextures[index], 0)) return Fail();
        }
        // Any nonzero depth adds a depth texture with the same size and samples as the colour
        // textures.
        if (depth != 0)
        {
            depthtexture = Adopted(Texture::Create(width, height, Texture::Depth, 0, 1, samples));
            if (!depthtexture || !Attach(GL_DEPTH_ATTACHMENT, depthtexture, 0)) return Fail();
        }
        // Completeness is checked once, after all attachments are made.
        if (!Complete())
        {
            System::Print("Framebuffer incomplete");
            return Fail();
        }
        // Unbinding leaves the default framebuffer bound for whatever draws next.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GetDriver()->EnableCurrentContext();
        return true;
    }

    // The caller destroys the buffer, which gives back what was made so far.
    bool OpenGL2Buffer::Fail()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GetDriver()->EnableCurrentContext();
        return false;
    }

    bool OpenGL2Buffer::Complete()
    {
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    bool OpenGL2Buffer::Attach(const unsigned int attachment, Texture* texture, const int face)
    {
        if (!texture)
        {
            // A null texture detaches the attachment point, and detaching always returns true
            // here.
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            glCheckError();
            return true;
        }
        OpenGL2Texture* const gltexture = static_cast<OpenGL2Texture*>(texture);
        // Only 2D and cube textures can be attached; any other target returns false with nothing
        // attached.
        unsigned int target = gltexture->GetGLTarget();
        if (target == GL_TEXTURE_CUBE_MAP)
        {
            // A face outside the cube would be an OpenGL error.
            if (face < 0 || face > 5) return false;
            // The six cube face targets are consecutive, so faces 0 to 5 run from positive X on.
            target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        }
        else if (target != GL_TEXTURE_2D)
        {
            return false;
        }
        // Mip level 0 is always the one attached.
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, target, gltexture->glname, 0);
        glCheckError();
        return true;
    }

    void OpenGL2Buffer::Enable()
    {
        OpenGL2GraphicsDriver* const graphics = GetDriver();
        graphics->EnableDummyContext();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Alignment 1 lets rows of any width be read and written without padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int width = GetWidth();
        const int height = GetHeight();
        glViewport(0, 0, width, height);
        // The projection covers the buffer in pixels, 0 to width and 0 to height.
        graphics->projectionmatrix.Ortho(0, static_cast<float>(width), static_cast<float>(height), 0, -1, 1);
        // The depth and face settings after the base call take effect over anything it set for
        // them.
        Buffer::Enable();
        glDepthRange(-1, 1);
        // Depth test and writes start off; Clear turns writes on only for its own glClear.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glFrontFace(GL_CCW);
        glCheckError();
    }

    void OpenGL2Buffer::Disable() {}

    // With neither a depth texture nor colour texture 0, width and height read 0.
    Texture* OpenGL2Buffer::SizeTexture() { return depthtexture ? depthtexture : colortextures[0]; }

    int OpenGL2Buffer::GetWidth()
    {
        Texture* const texture = SizeTexture();
        return texture ? texture->GetWidth(0) : 0;
    }

    int OpenGL2Buffer::GetHeight()
    {
        Texture* const texture = SizeTexture();
        return texture ? texture->GetHeight(0) : 0;
    }

    Texture* OpenGL2Buffer::GetColorTexture(const int index)
    {
        return index >= 0 && index < MaxColorTextures ? colortextures[index] : nullptr;
    }

    void OpenGL2Buffer::Clear(const int mask)
    {
        const unsigned int bits = glClearBits(mask);
        const Visit visit(*this);
        // Clear does nothing when the visit is not entered.
        if (!visit.Entered()) return;
        const Vec4 color = driver->GetClearColor();
        glClearColor(color.x, color.y, color.z, color.w);
        // Enabling switches depth writes off, and they would keep the depth clear away.
        glDepthMask(GL_TRUE);
        glClear(bits);
        glDepthMask(GL_FALSE);
    }

    void OpenGL2Buffer::GetPixels(char* data, const int attachment)
    {
        Texture* texture = nullptr;
        if (attachment == 1) texture = depthtexture;
        // Attachment 1 reads depth and 2 up to 9 read colour slot attachment minus 2, e.g. 3 reads
        // slot 1; any other value leaves data untouched.
        if (attachment >= 2 && attachment <= 9) texture = colortextures[attachment - 2];
        if (texture) texture->GetPixels(data, 0, 0, 0);
    }

    bool OpenGL2Buffer::SetColorTexture(Texture* texture, const int index, const int face)
    {
        if (index < 0 || index >= MaxColorTextures) return false;
        // A buffer keeps at least one attachment.
        if (index == 0 && !texture && !depthtexture) return false;
        // Colour textures are switched to pixel filtering; depth textures keep their filter.
        return Replace(colortextures[index], GL_COLOR_ATTACHMENT0 + index, texture, face, true);
    }

    bool OpenGL2Buffer::SetDepthTexture(Texture* texture, const int face)
    {
        if (!texture && !colortextures[0]) return false;
        return Replace(depthtexture, GL_DEPTH_ATTACHMENT, texture, face, false);
    }

    bool OpenGL2Buffer::Replace(Texture*& slot, const unsigned int attachment, Texture* texture, const int face,
        const bool pixelfilter)
    {
        Texture* const old = slot;
        OpenGL2GraphicsDriver* const graphics = GetDriver();
        graphics->EnableDummyContext();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        const bool attached = Attach(attachment, texture, face);
        // The slot changes only when attaching succeeds and the framebuffer is complete.
        if (attached && Complete())
        {
            // The new texture is held before the old one is released, so setting the same texture
            // again never drops its last hold.
            if (texture) texture->AddHold();
            slot = texture;
            if (texture && pixelfilter) texture->SetFilter(Texture::Pixel);
            if (old) old->ReleaseHold();
            graphics->EnableCurrentContext();
            return true;
        }
        // The old texture goes back as it was; it was complete before.
        Attach(attachment, old, face);
        graphics->EnableCurrentContext();
        return false;
    }
}
