/*
 * Implements the driver-independent part of a texture asset: creating and loading it, giving sizes
 * for each mipmap level, reloading from a texture file or from a lightmap block inside another
 * file, saving, and building mipmaps on the CPU. A file load reads the header through TextureFile
 * and initializes the texture. It then streams level data from the last stored level down to 0
 * through ContinueLoading, and FinishLoading drains that stream in one go. BoundTexture__ records
 * the texture held by each unit, and Reset and the destructor clear entries that point at this
 * texture.
 */
#include "Graphics/Texture.h"

#include <cstdio>
#include <vector>

#include "Foundation/Bank.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Stream.h"
#include "Foundation/String.h"
#include "Foundation/System.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/TextureFile.h"

namespace Veltrane
{
    // Holds one slot per texture unit; the destructor clears every slot that points at the
    // texture, so no slot keeps a deleted texture.
    Texture* BoundTexture__[32] = {};

    const int Texture::Units;
    const int Texture::Texture1D;
    const int Texture::Texture2D;
    const int Texture::Texture3D;
    const int Texture::Cubemap;
    const int Texture::RGBA;
    const int Texture::RGBA8;
    const int Texture::RGBA16;
    const int Texture::RGBA32;
    const int Texture::RGBADXTC1;
    const int Texture::RGBADXTC3;
    const int Texture::RGBADXTC5;
    const int Texture::RGB;
    const int Texture::RGBDXTC1;
    const int Texture::BGR;
    const int Texture::BGRA;
    const int Texture::Depth;
    const int Texture::Depth24;
    const int Texture::Depth32;
    const int Texture::Float16;
    const int Texture::Float32;
    const int Texture::Float;
    const int Texture::Shadow;
    const int Texture::RGBPacked;
    const int Texture::Alpha;
    const int Texture::Intensity;
    const int Texture::RGBADXT5n;
    const int Texture::Unique;
    const int Texture::Mipmaps;
    const int Texture::Unmanaged;
    const int Texture::NoBackgroundLoad;
    const int Texture::Pixel;
    const int Texture::Smooth;
    const int Texture::Diffuse;
    const int Texture::Normal;
    const int Texture::Specular;
    const int Texture::Lightmap;
    const int Texture::Reflection;
    const int Texture::Emission;
    const int Texture::Displacement;
    const int Texture::Ambient;
    const int Texture::Refraction;

    namespace
    {
        // Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, so 8
        // passes, while 12 & 11 is 8, so 12 fails. Zero and negative sides are refused first.
        bool PowerOfTwo(const int side) { return side > 0 && (side & (side - 1)) == 0; }

        // Each texel of the smaller level is the mean of the 2 x 2 texels above it
        // (fewer at an edge of one texel).
        void Downsample(const std::vector<char>& from, const int fromwidth, const int fromheight, std::vector<char>& to,
            const int towidth, const int toheight, const int texelbytes)
        {
            for (int y = 0; y < toheight; ++y)
            {
                for (int x = 0; x < towidth; ++x)
                {
                    for (int byte = 0; byte < texelbytes; ++byte)
                    {
                        int sum = 0;
                        int count = 0;
                        // The bounds stop the loops at an edge: from a 1x2 level to a 1x1 one,
                        // only dx 0 is read, so each byte averages two source texels.
                        for (int dy = 0; dy < 2 && y * 2 + dy < fromheight; ++dy)
                        {
                            for (int dx = 0; dx < 2 && x * 2 + dx < fromwidth; ++dx)
                            {
                                // Gives the source byte's index: row y*2+dy, column x*2+dx, then
                                // the byte within the texel.
                                const size_t at = (static_cast<size_t>(y * 2 + dy) * fromwidth + x * 2 + dx) * texelbytes + byte;
                                sum += static_cast<unsigned char>(from[at]);
                                ++count;
                            }
                        }
                        // Bytes are read as unsigned and the division truncates, so 255 and 0
                        // average to 127 rather than to a negative value.
                        to[(static_cast<size_t>(y) * towidth + x) * texelbytes + byte] = static_cast<char>(sum / count);
                    }
                }
            }
        }
    }

    Texture::~Texture()
    {
        // Only textures read from .tex files announce their deletion.
        if (String::Lower(FileSystem::ExtractExt(path)) == "tex") PrintDeleting("Deleting texture ");
        CloseStream();
        // Lowers the driver's count of live textures, for textures that have a driver.
        if (driver) --static_cast<GraphicsDriver*>(driver)->activetextures;
        for (Texture*& bound : BoundTexture__)
        {
            if (bound == this) bound = nullptr;
        }
    }

    Texture* Texture::Load(const std::string& path, const int flags)
    {
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        Loader loader;
        loader.driver = graphics;
        loader.create = [graphics]() -> Asset* { return graphics ? graphics->CreateTexture() : nullptr; };
        loader.failureline = "Error: Failed to load texture ";
        return Asset::Load<Texture>(path, flags, loader);
    }

    Texture* Texture::Create(const int width, const int height, const int format, const int flags, const int frames,
        const int samples)
    {
        // Sizes or frame counts below 1 are refused before any driver object is made.
        if (width < 1 || height < 1 || frames < 1) return nullptr;
        GraphicsDriver* const graphics = GraphicsDriver::GetCurrent();
        Texture* const texture = graphics ? graphics->CreateTexture() : nullptr;
        if (!texture) return nullptr;
        if (texture->Initialize(width, height, format, flags, frames, samples)) return texture;
        // A texture whose Initialize fails is released rather than returned half-made.
        texture->Release();
        return nullptr;
    }

    int Texture::CountFaces() { return target == Cubemap ? 6 : 1; }
    // The base class reports a single frame, whatever frame count was given to Create.
    int Texture::CountFrames() { return 1; }

    // Without mipmaps, only level 0 exists.
    int Texture::CountMipmaps() { return mipmaps ? TextureFile::MipmapCount(width, height) : 1; }

    int Texture::GetMipmapWidth(const int level) { return TextureFile::MipmapSide(width, level); }
    int Texture::GetMipmapHeight(const int level) { return TextureFile::MipmapSide(height, level); }
    int Texture::GetMipmapDepth(const int level) { return TextureFile::MipmapSide(depth, level); }
    int Texture::GetWidth(const int level) { return GetMipmapWidth(level); }
    int Texture::GetHeight(const int level) { return GetMipmapHeight(level); }
    int Texture::GetDepth(const int level) { return GetMipmapDepth(level); }

    int Texture::GetMipmapSize(const int level)
    {
        return GetDataSize(GetMipmapWidth(level), GetMipmapHeight(level), format);
    }

    int Texture::GetDataSize(const int width, const int height, const int format)
    {
        // The depth comes from the texture itself, not from the arguments.
        return static_cast<int>(TextureFile::DataSize(width, height, depth, format));
    }

    void Texture::SetFilter(const int filter) { this->filter = filter; }
    int Texture::GetFilter() { return filter; }
    int Texture::GetTarget() { return target; }
    int Texture::GetFormat() { return format; }
    void Texture::SetAnisotropy(const float anisotropy) { this->anisotropy = anisotropy; }
    float Texture::GetAnisotropy() { return anisotropy; }

    void Texture::SetClampMode(const bool u, const bool v, const bool w)
    {
        clampu = u;
        clampv = v;
        clampw = w;
    }

    bool Texture::GetClampMode(const int axis)
    {
        switch (axis)
        {
            case 0: return clampu;
            case 1: return clampv;
            case 2: return clampw;
            // Any axis other than 0, 1 or 2 reads as not clamped.
            default: return false;
        }
    }

    // Images are drawn by the driver's 2D drawing, which does not exist yet; until it
    // does, drawing a texture draws nothing.
    void Texture::Draw(const int x, const int y, const int width, const int height)
    {
        if (driver)
            static_cast<GraphicsDriver*>(driver)->DrawImage(this, static_cast<float>(x), static_cast<float>(y),
                static_cast<float>(width), static_cast<float>(height));
    }

    std::string Texture::GetClassName() { return "Texture"; }

    bool Texture::Reload(const int)
    {
        if (path.empty()) return false;
        // A negative dataoffset marks a texture read from a texture file of its own; a
        // non-negative one is where a lightmap's levels start inside a larger file.
        return dataoffset < 0 ? ReloadFile() : ReloadLightmap();
    }

    bool Texture::ReloadFile()
    {
        Reset();
        // The file time is read before the stream is opened but stored only once the stream
        // exists.
        const int time = FileSystem::GetFileTime(path);
        if (String::Lower(FileSystem::ExtractExt(path)) != "thb") Print("Loading texture \"" + path + "...\"");
        stream = FileSystem::ReadFile(path);
        if (!stream) return false;
        filetime = time;

        TextureFile file;
        TextureFile::Limits limits;
        // The current limits for plain and cube textures are passed in so that the header can be
        // checked against them before anything is allocated.
        limits.texture = GetSizeLimit(Texture2D);
        limits.cubemap = GetSizeLimit(Cubemap);
        if (!file.Read(*stream, limits))
        {
            Print(file.error);
            CloseStream();
            return false;
        }
        target = file.target;
        filter = file.filter;
        depth = file.depth;
        SetClampMode(file.clampu, file.clampv, file.clampw);
        // Mipmaps are requested exactly when the file reports them; a failure also resets the
        // state copied from the header above.
        if (!Initialize(file.width, file.height, file.format, file.HasMipmaps() ? Mipmaps : 0, 1, 0))
        {
            Print(TextureFile::InitializeFailed);
            CloseStream();
            Reset();
            return false;
        }
        // The level count the texture now expects is checked against the file; a non-empty result
        // is the message to print.
        const std::string counterror = file.MipmapCountError(CountMipmaps());
        if (!counterror.empty())
        {
            Print(counterror);
            CloseStream();
            return false;
        }
        // Streaming starts at the last stored level and walks down to level 0.
        streamlevel = file.levels - 1;
        // Loads every level now; ContinueLoading on its own would read one level per call.
        FinishLoading();
        return true;
    }

    bool Texture::ReloadLightmap()
    {
        // The size is kept so that the texture is rebuilt at its current dimensions after Reset.
        const int w = GetWidth(0);
        const int h = GetHeight(0);
        Reset();
        if (!Initialize(w, h, RGBA, Mipmaps, 1, 0)) return false;
        Stream* const file = FileSystem::ReadFile(path);
        if (!file) return false;
        // The levels follow each other at the stored offset; the scene file may have
        // changed since it was read, so its length is checked before anything is read.
        int64_t total = 0;
        // The total is summed in 64 bits, so adding many large levels cannot overflow before the
        // comparison.
        for (int level = 0; level < CountMipmaps(); ++level) total += GetMipmapSize(level);
        const bool fits = static_cast<int64_t>(dataoffset) + total <= file->GetSize();
        // When the file is too short, nothing is read, false is returned, and the texture keeps
        // whatever Initialize left.
        if (!fits) Print(TextureFile::Truncated);
        if (fits)
        {
            file->Seek(dataoffset);
            std::vector<char> data;
            for (int level = 0; level < CountMipmaps(); ++level)
            {
                data.resize(static_cast<size_t>(GetMipmapSize(level)));
                // The levels are stored back to back, so each Read continues where the last one
                // ended.
                file->Read(data.data(), static_cast<int>(data.size()));
                SetPixels(data.data(), level, 0, 0);
            }
            width = w;
            height = h;
            filter = Smooth;
        }
        delete file;
        return fits;
    }

    void Texture::Reset()
    {
        CloseStream();
        // A value of -1 means no level is waiting to be streamed.
        streamlevel = -1;
        filter = Pixel;
        // The unit's slot is cleared only if it is in range and still points at this texture.
        if (boundunit >= 0 && boundunit < Units && BoundTexture__[boundunit] == this) BoundTexture__[boundunit] = nullptr;
        boundunit = -1;
        depth = 1;
        samples = 0;
        SetClampMode(false, false, false);
    }

    void Texture::CloseStream()
    {
        delete stream;
        stream = nullptr;
    }

    int64_t Texture::LevelDataOffset(const int level)
    {
        return TextureFile::LevelDataOffset(level, width, height, depth, format, CountFaces());
    }

    void Texture::ReadMipmap(const int level)
    {
        if (!stream) return;
        // Each level's position is computed from the layout rather than taken from the stream's
        // current position, so the levels can be read in any order.
        stream->Seek(static_cast<int>(LevelDataOffset(level)));
        // Uploading finishes an open file first; the level being read must not start that.
        const int pending = streamlevel;
        streamlevel = -1;
        std::vector<char> data(static_cast<size_t>(GetMipmapSize(level)));
        for (int face = 0; face < CountFaces(); ++face)
        {
            // A level of zero bytes skips the read but still calls SetPixels for each face.
            if (!data.empty()) stream->Read(data.data(), static_cast<int>(data.size()));
            // A cube map's six faces of one level follow each other in the stream.
            SetPixels(data.data(), level, 0, face);
        }
        streamlevel = pending;
    }

    void Texture::ContinueLoading()
    {
        // Nothing is left to stream, so calls made after loading has finished do nothing.
        if (streamlevel < 0) return;
        ReadMipmap(streamlevel);
        --streamlevel;
        // The stream is closed as soon as level 0 has been read: a streamlevel of 0 is read, drops
        // to -1, and the stream closes.
        if (streamlevel < 0) CloseStream();
    }

    void Texture::FinishLoading()
    {
        while (stream && streamlevel >= 0) ContinueLoading();
    }

    bool Texture::Save(const std::string& path)
    {
        Stream* const file = FileSystem::WriteFile(FileSystem::RealPath(path));
        if (!file) return false;
        // The tag is followed by twelve integers in a fixed order, and then the data for each
        // level.
        file->WriteString("TEX");
        // A cube map keeps its target and all six faces, so that it reads back whole.
        const int savedtarget = target == Cubemap ? Cubemap : 0;
        for (const int value : {1, format, savedtarget, GetWidth(0), GetHeight(0), 1, filter, clampu ? 1 : 0,
                 clampv ? 1 : 0, clampw ? 1 : 0, 1, CountMipmaps()})
        {
            file->WriteInt(value);
        }
        std::vector<char> data;
        for (int level = 0; level < CountMipmaps(); ++level)
        {
            file->WriteInt(GetMipmapWidth(level));
            file->WriteInt(GetMipmapHeight(level));
            // Each level records its width, its height and its byte size per face, followed by
            // that many bytes for each face.
            file->WriteInt(GetMipmapSize(level));
            // The buffer is zeroed again for each level, sized to that level.
            data.assign(static_cast<size_t>(GetMipmapSize(level)), 0);
            for (int face = 0; face < CountFaces(); ++face)
            {
                GetPixels(data.data(), level, 0, face);
                file->Write(data.data(), static_cast<int>(data.size()));
            }
        }
        return FileSystem::CloseFile(file);
    }

    bool Texture::GenerateMipmaps(Bank* bank)
    {
        // Mipmaps are built only when both sides are powers of two: 256x64 passes, while 100x64 is
        // refused.
        if (!PowerOfTwo(width) || !PowerOfTwo(height)) return false;
        // Level 0 is read from the bank, which must hold all of it.
        if (!bank || bank->GetSize() < GetMipmapSize(0)) return false;
        mipmaps = true;
        filter = Smooth;
        // Level 0 is uploaded straight from the bank.
        SetPixels(bank->buf, 0, 0, 0);
        // Levels of the texel-by-texel byte formats are box-filtered from the level
        // above; the others (depth, compressed blocks) start out zeroed.
        const int texelbytes = format == Depth || TextureFile::IsCompressed(format) ? 0 : static_cast<int>(TextureFile::DataSize(1, 1, 1, format));
        // A copy of level 0 is kept as the source for level 1.
        std::vector<char> above(bank->buf, bank->buf + GetMipmapSize(0));
        std::vector<char> level;
        for (int i = 1; i < CountMipmaps(); ++i)
        {
            level.assign(static_cast<size_t>(GetMipmapSize(i)), 0);
            if (texelbytes > 0)
            {
                Downsample(above, GetMipmapWidth(i - 1), GetMipmapHeight(i - 1), level, GetMipmapWidth(i),
                    GetMipmapHeight(i), texelbytes);
            }
            SetPixels(level.data(), i, 0, 0);
            // After the swap, the level just made becomes the source for the next one, and assign
            // overwrites the old buffer on the next pass.
            above.swap(level);
        }
        // Returns true once every level has been set, including any left zeroed.
        return true;
    }
}
