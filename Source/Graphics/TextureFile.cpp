/*
 * Parses and checks a texture file's header and level records, and computes the mip geometry that
 * textures share with the file. Read runs in order: tag, version, header fields, a size check, the
 * limits check in Acceptable, then ReadLevels. ReadLevels walks the level records from the end of
 * the header, matches each stored side and byte size against MipmapSide and DataSize, and keeps
 * every record and its data inside the file. Validate then adds the level-count check. Every
 * refusal goes through Fail, which stores the printed line in error; Read clears error first.
 */
#include "Graphics/TextureFile.h"

#include "Foundation/Stream.h"
#include "Graphics/Texture.h"

namespace Veltrane
{
    namespace
    {
        // Bytes per texel of the formats stored texel by texel; 0 for the others.
        int TexelBytes(const int format)
        {
            switch (format)
            {
                // RGBA8 shares RGBA's value and Depth24 shares Depth's, so they land here too;
                // unlisted formats such as RGBA16 or Float get 0 here and in BlockBytes.
                case Texture::RGBA:
                case Texture::BGRA:
                case Texture::Depth: return 4;
                case Texture::RGB:
                case Texture::BGR: return 3;
                case Texture::Alpha:
                case Texture::Intensity: return 1;
                default: return 0;
            }
        }

        // Bytes per 4 x 4 block of the compressed formats; 0 for the others.
        int BlockBytes(const int format)
        {
            switch (format)
            {
                case Texture::RGBADXTC1:
                case Texture::RGBDXTC1: return 8;
                case Texture::RGBADXTC3:
                case Texture::RGBADXTC5:
                case Texture::RGBADXT5n: return 16;
                default: return 0;
            }
        }

    }

    // Out-of-class definitions give these constants storage, which any use by reference needs.
    const int TextureFile::HeaderSize;
    const int TextureFile::RecordHeaderSize;

    // "intialize" is the engine's own spelling of this line.
    const std::string TextureFile::HeaderNotFound = "Error: Texture file header not found.";
    const std::string TextureFile::UnsupportedVersion = "Error: Unsupported texture file version.";
    const std::string TextureFile::InitializeFailed = "Error: Failed to intialize texture.";
    const std::string TextureFile::Truncated = "Error: Texture file is truncated.";

    int TextureFile::MipmapSide(const int side, const int level)
    {
        // A shift of 31 or more leaves nothing of a positive int, and from 32 on is undefined, so
        // such levels go straight to the floor of 1.
        if (level >= 31) return 1;
        const int shifted = level > 0 ? side >> level : side;
        // Side 5 is 1 at level 2, and at level 3 the 0 is raised to 1; a level below 0 keeps the
        // side.
        return shifted > 1 ? shifted : 1;
    }

    int64_t TextureFile::DataSize(const int width, const int height, const int depth, const int format)
    {
        const int64_t w = width;
        const int64_t h = height;
        const int texel = TexelBytes(format);
        if (texel > 0) return w * h * depth * texel;
        // Block formats round each side up to whole 4 x 4 blocks and ignore depth: 5 x 3 DXTC1 is
        // 2 * 1 * 8 = 16 bytes. Formats in neither table give 0.
        return ((w + 3) / 4) * ((h + 3) / 4) * BlockBytes(format);
    }

    int TextureFile::MipmapCount(const int width, const int height)
    {
        // Counts halvings of the longer side down to 1, plus the base level: 256 x 64 gives 9.
        int side = width > height ? width : height;
        int count = 1;
        while (side > 1)
        {
            side >>= 1;
            ++count;
        }
        return count;
    }

    bool TextureFile::IsCompressed(const int format) { return BlockBytes(format) > 0; }

    bool TextureFile::Read(Stream& stream, const Limits& limits)
    {
        error.clear();
        // Four bytes at most: "TEX" and its zero, so that a file without a zero byte is
        // not walked to its end.
        if (stream.ReadString(4) != "TEX") return Fail(HeaderNotFound);
        if (stream.ReadInt() != 1) return Fail(UnsupportedVersion);
        ReadFields(stream);
        // Refuses a file shorter than the 52-byte header before any field sizes anything.
        if (stream.GetSize() < HeaderSize) return Fail(Truncated);
        // Checked before the level records, whose sizes these fields decide.
        if (!Acceptable(limits)) return Fail(InitializeFailed);
        return ReadLevels(stream);
    }

    std::string TextureFile::MipmapCountError(const int expected) const
    {
        if (levels == expected) return std::string();
        return "Error: Texture mipmap count (" + std::to_string(levels) + ") does not match calculated mipmap count (" +
            std::to_string(expected) + ").";
    }

    bool TextureFile::Validate(Stream& stream, const Limits& limits)
    {
        if (!Read(stream, limits)) return false;
        // One level needs exactly one; more need the full chain, so 3 levels of 256 x 64 (expected
        // 9) are refused, as is a count of 0 or below.
        const int expected = HasMipmaps() ? MipmapCount(width, height) : 1;
        const std::string line = MipmapCountError(expected);
        return line.empty() || Fail(line);
    }

    int TextureFile::CountFaces() const { return target == Texture::Cubemap ? 6 : 1; }

    bool TextureFile::HasMipmaps() const { return levels > 1; }

    int64_t TextureFile::LevelDataOffset(const int level, const int width, const int height, const int depth,
        const int format, const int faces)
    {
        // Adds each earlier level's 12-byte record header and its data for every face, then this
        // level's own record header: for 4 x 4 RGBA with one face, level 0 data starts at 64 and
        // level 1 at 52 + 12 + 64 + 12 = 140.
        int64_t offset = HeaderSize;
        for (int i = 0; i < level; ++i)
        {
            const int64_t size =
                DataSize(MipmapSide(width, i), MipmapSide(height, i), depth, format);
            offset += RecordHeaderSize + size * faces;
        }
        return offset + RecordHeaderSize;
    }

    bool TextureFile::Fail(const std::string& line)
    {
        error = line;
        return false;
    }

    void TextureFile::ReadFields(Stream& stream)
    {
        // Eleven 32-bit ints in file order; with the tag and version they fill HeaderSize, where
        // ReadLevels starts.
        format = stream.ReadInt();
        target = stream.ReadInt();
        // A target outside 1 to 4 is read as 2D instead of refused.
        if (target < Texture::Texture1D || target > Texture::Cubemap) target = Texture::Texture2D;
        width = stream.ReadInt();
        height = stream.ReadInt();
        depth = stream.ReadInt();
        filter = stream.ReadInt();
        clampu = stream.ReadInt() != 0;
        clampv = stream.ReadInt() != 0;
        clampw = stream.ReadInt() != 0;
        stream.ReadInt();  // frames: every texture has one
        levels = stream.ReadInt();
    }

    bool TextureFile::Acceptable(const Limits& limits) const
    {
        // The GPU side takes 2D textures and cube maps only, square cube maps of the
        // uncompressed formats, and one layer; anything else would end in a GL error.
        const bool cubemap = target == Texture::Cubemap;
        if (target != Texture::Texture2D && !cubemap) return false;
        if (cubemap && (width != height || IsCompressed(format))) return false;
        // A format outside both size tables has a 1 x 1 size of 0 and is refused.
        if (DataSize(1, 1, 1, format) == 0 || depth != 1) return false;
        const int limit = cubemap ? limits.cubemap : limits.texture;
        // With a limit of 4096, a side of 4096 passes; 4097 or 0 does not.
        return width >= 1 && height >= 1 && width <= limit && height <= limit;
    }

    bool TextureFile::ReadLevels(Stream& stream)
    {
        const int64_t filesize = stream.GetSize();
        int64_t offset = HeaderSize;
        for (int level = 0; level < levels; ++level)
        {
            // The record's three ints must lie inside the file before the seek.
            if (offset + RecordHeaderSize > filesize) return Fail(Truncated);
            stream.Seek(static_cast<int>(offset));
            const int storedwidth = stream.ReadInt();
            const int storedheight = stream.ReadInt();
            const int storedsize = stream.ReadInt();
            const std::string line = LevelError(level, storedwidth, storedheight, storedsize);
            if (!line.empty()) return Fail(line);
            // storedsize was just matched to the computed size, so it is not negative; each face,
            // six for a cube map, stores that many bytes.
            offset += RecordHeaderSize + static_cast<int64_t>(storedsize) * CountFaces();
            // The level's data must end within the file, so later reads of it stay inside.
            if (offset > filesize) return Fail(Truncated);
        }
        stream.Seek(static_cast<int>(offset));
        return true;
    }

    std::string TextureFile::LevelError(const int level, const int storedwidth, const int storedheight,
        const int storedsize) const
    {
        // Depth is not halved per level. Level 2 of 256 x 64 RGBA must be stored as 64 x 16 with
        // 4096 bytes.
        const int levelwidth = MipmapSide(width, level);
        const int levelheight = MipmapSide(height, level);
        if (storedwidth != levelwidth)
        {
            return "Error: Texture mipmap width contained in file does not match calculated mipmap width.";
        }
        if (storedheight != levelheight)
        {
            return "Error: Texture mipmap height contained in file does not match calculated mipmap height.";
        }
        const int64_t expected = DataSize(levelwidth, levelheight, depth, format);
        if (storedsize == expected) return std::string();
        return "Error: Texture mipmap data size contained in file (" + std::to_string(storedsize) +
            ") does not match calculated mipmap data size (" + std::to_string(expected) + ").";
    }
}
