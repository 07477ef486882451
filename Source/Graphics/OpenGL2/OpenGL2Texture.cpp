/*
 * Implements textures on OpenGL 2. A format table maps each engine format to a GL pixel format,
 * internal format and component type, and the methods use it to allocate, upload and read back
 * levels. Initialize checks the mipmap, sample and size rules, takes a fresh GL name and calls
 * SetPixels with null pixels for each face, frame and level. Each such empty allocation adds its
 * estimated bytes to the texture's total and the driver's total, and Reset subtracts them again.
 * SetPixels and GetPixels wrap their GL calls in BeginTransfer and EndTransfer.
 */
#include "Graphics/OpenGL2/OpenGL2Texture.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "Foundation/Debug.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/OpenGL2/OpenGL.h"

namespace Veltrane
{
    // How a format travels to and from OpenGL. Compressed formats have no pixel format;
    // texel bytes are what the memory estimate counts per texel (before depth).
    struct OpenGL2Texture::GLFormat
    {
        int format;
        GLenum pixelformat;
        GLenum internalformat;
        GLenum type;
        int texelbytes;
        bool perdepth;
    };

    namespace
    {
        typedef OpenGL2Texture::GLFormat GLFormat;

        // Compressed rows use 0 for pixel format and type, which is how Compressed recognises
        // them. DXT5n shares the DXT5 internal format.
        const GLFormat formats[] = {
            {Texture::BGR, GL_BGR, GL_RGB, GL_UNSIGNED_BYTE, 3, true},
            {Texture::RGB, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, true},
            {Texture::BGRA, GL_BGRA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
            {Texture::RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
            {Texture::Intensity, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, true},
            {Texture::Depth, GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, 3, false},
            {Texture::Alpha, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 1, true},
            {Texture::RGBDXTC1, 0, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, false},
            {Texture::RGBADXTC1, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false},
            {Texture::RGBADXTC3, 0, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false},
            {Texture::RGBADXTC5, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false},
            {Texture::RGBADXT5n, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false},
        };

        // This is a linear scan that returns the first row with a matching format, or null when
        // none matches.
        const GLFormat* FindFormat(const int format)
        {
            for (const GLFormat& entry : formats)
            {
                if (entry.format == format) return &entry;
            }
            return nullptr;
        }

        bool Compressed(const GLFormat& entry) { return entry.pixelformat == 0; }

        // Units glActiveTexture accepts; units beyond it (or beyond the binding table)
        // are left alone rather than raising a GL error.
        int UsableUnits()
        {
            // This is the smaller of the GPU's count and Texture::Units. With 32 units on the GPU
            // and 16 in the table, only units 0 to 15 are usable.
            const int units = glTextureUnits();
            return units < Texture::Units ? units : Texture::Units;
        }

        void SetRowLength(const int length)
        {
            // Pack and unpack are both set, so uploads and read-backs use the same row length. A
            // length of 0 means rows are as wide as the image.
            glPixelStorei(GL_PACK_ROW_LENGTH, length);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, length);
        }

        GraphicsDriver* DriverOf(Texture* texture) { return static_cast<GraphicsDriver*>(texture->driver); }
    }

    OpenGL2Texture::~OpenGL2Texture()
    {
        // Reset creates a new GL name while it releases the memory counts, so the destructor
        // deletes that new name afterwards.
        Reset();
        glDeleteTextures(1, &glname);
        glname = 0;
    }

    unsigned int OpenGL2Texture::GetGLTarget()
    {
        if (target == Texture2D) return GL_TEXTURE_2D;
        if (target == Cubemap) return GL_TEXTURE_CUBE_MAP;
        // Any other target returns 0, and callers check for 0 to skip their GL calls.
        Print("Error: Texture target " + std::to_string(target) + " not recognized.");
        return 0;
    }

    unsigned int OpenGL2Texture::FaceTarget(const int face)
    {
        // Cube faces follow GL's enum order starting at positive X, so face 2 gives
        // GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
        return target == Cubemap ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    }

    int OpenGL2Texture::GetSizeLimit(const int target)
    {
        return glGetInteger(target == Cubemap ? GL_MAX_CUBE_MAP_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE);
    }

    bool OpenGL2Texture::Reload(const int flags)
    {
        const bool loaded = Texture::Reload(flags);
        glCheckError();
        return loaded;
    }

    void OpenGL2Texture::Renew()
    {
        // Deleting first keeps one GL object per texture. A name of 0 means none exists yet.
        if (glname != 0) glDeleteTextures(1, &glname);
        glGenTextures(1, &glname);
    }

    void OpenGL2Texture::Reset()
    {
        Renew();
        // The counted bytes leave the driver's total before they are zeroed here, so that total
        // only holds live allocations.
        if (GraphicsDriver* const owner = DriverOf(this)) owner->vidmemusage -= memoryusage;
        memoryusage = 0;
        Texture::Reset();
    }

    bool OpenGL2Texture::Initialize(const int width, const int height, const int format, const int flags,
        const int frames, const int samples)
    {
        // These fields are stored before the checks, so a rejected call still leaves the requested
        // size and format on the texture.
        this->format = format;
        this->width = width;
        this->height = height;
        this->samples = samples;
        if (frames < 1) return false;
        const bool wantsmipmaps = (flags & Mipmaps) != 0;
        if (wantsmipmaps && samples > 0) return false;
        mipmaps = wantsmipmaps;
        // Only these formats accept more than 0 samples.
        const bool multisampled = format == RGBA16 || format == RGBA32 || format == RGBPacked || format == RGBA ||
            format == Depth;
        if (samples > 0 && !multisampled) return false;
        // Sizes the GPU cannot take would end in a GL error, as would cube faces that are
        // not square.
        const int limit = GetSizeLimit(target);
        if (width < 1 || height < 1 || width > limit || height > limit) return false;
        if (target == Cubemap && width != height) return false;
        // A new GL name drops any storage left from an earlier Initialize.
        Renew();
        Bind(0);
        for (int face = 0; face < CountFaces(); ++face)
        {
            for (int frame = 0; frame < frames; ++frame)
            {
                // Null pixels allocate the level without data and count its estimated bytes.
                for (int level = 0; level < CountMipmaps(); ++level) SetPixels(nullptr, level, frame, face);
            }
        }
        return true;
    }

    Texture* OpenGL2Texture::BeginTransfer(const int level)
    {
        Texture* const previous = BoundTexture__[0];
        Bind(0);
        // The row length is the level width in texels. With alignment 1, rows are not padded: a
        // 5-texel RGB row stays 15 bytes instead of 16.
        SetRowLength(GetMipmapWidth(level));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        return previous;
    }

    void OpenGL2Texture::EndTransfer(Texture* previous)
    {
        SetRowLength(0);
        glCheckError();
        // The earlier texture is rebound only when it was a different one, because Bind(0) already
        // left this one bound.
        if (previous && previous != this) previous->Bind(0);
    }

    void OpenGL2Texture::SetPixels(const char* pixels, const int miplevel, const int, const int face)
    {
        if (stream) FinishLoading();
        const GLFormat* const entry = FindFormat(format);
        if (!entry) Debug::Error("Called SetPixels() with incompatible texture format " + std::to_string(format) + ".");
        if (GetGLTarget() == 0) return;
        Texture* const previous = BeginTransfer(miplevel);
        // Only uploads with null pixels are counted. Initialize allocates each level that way, so
        // later uploads of data into the same level add nothing.
        if (Upload(*entry, pixels, miplevel, face) && !pixels) CountAllocation(*entry, miplevel);
        EndTransfer(previous);
    }

    bool OpenGL2Texture::Upload(const GLFormat& entry, const char* pixels, const int level, const int face)
    {
        const int levelwidth = GetMipmapWidth(level);
        const int levelheight = GetMipmapHeight(level);
        if (target == Cubemap)
        {
            const int limit = GetSizeLimit(Cubemap);
            if (width > limit || height > limit) return false;
        }
        // Compressed data is passed with its byte size from GetMipmapSize. Without data, the level
        // is allocated through glTexImage2D with the compressed internal format and an RGBA byte
        // layout for the missing source.
        if (Compressed(entry) && pixels)
        {
            glCompressedTexImage2D(FaceTarget(face), level, entry.internalformat, levelwidth, levelheight, 0,
                GetMipmapSize(level), pixels);
        }
        else if (Compressed(entry))
        {
            glTexImage2D(FaceTarget(face), level, entry.internalformat, levelwidth, levelheight, 0, GL_RGBA,
                GL_UNSIGNED_BYTE, nullptr);
        }
        else
        {
            glTexImage2D(FaceTarget(face), level, entry.internalformat, levelwidth, levelheight, 0, entry.pixelformat,
                entry.type, pixels);
        }
        return true;
    }

    void OpenGL2Texture::CountAllocation(const GLFormat& entry, const int level)
    {
        // The 64-bit product avoids int overflow. For example, 4096 by 4096 texels is 16777216,
        // and at 4 bytes each with depth 1 that gives 67108864 bytes.
        const int64_t texels = static_cast<int64_t>(GetMipmapWidth(level)) * GetMipmapHeight(level);
        // Uncompressed rows flagged per depth are multiplied by the depth field. Compressed levels
        // count their stored size.
        const int64_t bytes =
            Compressed(entry) ? GetMipmapSize(level) : texels * entry.texelbytes * (entry.perdepth ? depth : 1);
        memoryusage += bytes;
        if (GraphicsDriver* const owner = DriverOf(this)) owner->vidmemusage += bytes;
    }

    void OpenGL2Texture::GetPixels(char* pixels, const int miplevel, const int, const int face)
    {
        if (stream) FinishLoading();
        const GLFormat* const entry = FindFormat(format);
        if (!entry) Debug::Error("Unknown pixel format.");
        if (GetGLTarget() == 0) return;
        Texture* const previous = BeginTransfer(miplevel);
        // A level never defined holds nothing to read (and reading a compressed one is a
        // GL error); one of other sides than the level's would not fit the buffer.
        if (LevelDefined(miplevel, face))
        {
            if (Compressed(*entry)) glGetCompressedTexImage(FaceTarget(face), miplevel, pixels);
            else glGetTexImage(FaceTarget(face), miplevel, entry->pixelformat, entry->type, pixels);
        }
        EndTransfer(previous);
    }

    bool OpenGL2Texture::LevelDefined(const int level, const int face)
    {
        GLint levelwidth = 0;
        GLint levelheight = 0;
        // A level that was never allocated reports 0 by 0, so it cannot match the expected mipmap
        // size.
        glGetTexLevelParameteriv(FaceTarget(face), level, GL_TEXTURE_WIDTH, &levelwidth);
        glGetTexLevelParameteriv(FaceTarget(face), level, GL_TEXTURE_HEIGHT, &levelheight);
        return levelwidth == GetMipmapWidth(level) && levelheight == GetMipmapHeight(level);
    }

    void OpenGL2Texture::Bind(const int unit)
    {
        // Units outside the usable range are ignored without touching any GL state.
        if (unit < 0 || unit >= UsableUnits()) return;
        ContinueLoading();
        glCheckError();
        glActiveTexture(GL_TEXTURE0 + unit);
        const unsigned int gltarget = GetGLTarget();
        if (gltarget != 0) glBindTexture(gltarget, glname);
        // The texture that was on this unit before is marked unbound, so SetFilter will not change
        // a unit it no longer holds.
        if (BoundTexture__[unit] && BoundTexture__[unit] != this) BoundTexture__[unit]->boundunit = -1;
        BoundTexture__[unit] = this;
        boundunit = unit;
        glCheckError();
        // Filter and wrap are set again on each bind, but only for non-multisampled textures on a
        // known target.
        if (samples == 0 && gltarget != 0)
        {
            ApplyFilter();
            glCheckError();
            glTexParameteri(gltarget, GL_TEXTURE_WRAP_S, clampu ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            glTexParameteri(gltarget, GL_TEXTURE_WRAP_T, clampv ? GL_CLAMP_TO_EDGE : GL_REPEAT);
            glCheckError();
        }
        // Unit 0 is left active on return, as SetFilter also does.
        glActiveTexture(GL_TEXTURE0);
    }

    void OpenGL2Texture::ApplyFilter()
    {
        const unsigned int gltarget = target == Cubemap ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // Filters other than Smooth and Pixel leave the GL parameters as they were. Smooth with
        // mipmaps uses GL_LINEAR_MIPMAP_LINEAR.
        if (filter == Smooth)
        {
            glTexParameteri(gltarget, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            glTexParameteri(gltarget, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        else if (filter == Pixel)
        {
            glTexParameteri(gltarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(gltarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
    }

    void OpenGL2Texture::SetFilter(const int filter)
    {
        this->filter = filter;
        // The filter is applied at once only to a bound 2D texture. Otherwise the stored value
        // takes effect on the next Bind.
        if (target != Texture2D || boundunit < 0) return;
        glActiveTexture(GL_TEXTURE0 + boundunit);
        ApplyFilter();
        glActiveTexture(GL_TEXTURE0);
    }

    Asset* OpenGL2Texture::Copy()
    {
        GraphicsDriver* const owner = DriverOf(this);
        // The copy comes from the owning driver, so a texture without a driver gives null.
        Texture* const copy = owner ? owner->CreateTexture() : nullptr;
        if (!copy) return nullptr;
        copy->path = path;
        copy->filter = filter;
        if (!copy->Initialize(width, height, format, mipmaps ? Mipmaps : 0, CountFrames(), samples)) return copy;
        std::vector<char> data;
        // Each frame and level passes through a CPU buffer sized by GetMipmapSize. It is read from
        // face 0 of this texture and written to face 0 of the copy.
        for (int frame = 0; frame < CountFrames(); ++frame)
        {
            for (int level = 0; level < CountMipmaps(); ++level)
            {
                data.assign(static_cast<size_t>(GetMipmapSize(level)), 0);
                GetPixels(data.data(), level, frame, 0);
                copy->SetPixels(data.data(), level, frame, 0);
            }
        }
        return copy;
    }
}
