/*
 * Writes texture files as raw bytes. A file is a four-byte magic and twelve little-endian header
 * ints, then for each level its width, height and data size, followed by the pixel bytes of every
 * face. One format table drives both DataSize and EveryFormat, so a format added there also joins
 * the corpus. PokeInt lets a test overwrite one int after Bytes has built the file.
 */
#include "Fixtures/TextureFixture.h"

#include <cstdint>
#include <fstream>

namespace VeltraneFixtures
{
    namespace
    {
        // Writes the value low byte first through an unsigned copy, so negatives keep their
        // two's-complement bits: -1 gives four 0xff bytes.
        void AppendInt(std::string& bytes, const int value)
        {
            const uint32_t bits = static_cast<uint32_t>(value);
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xff));
        }

        // Format number, bytes per texel (uncompressed) or per 4 x 4 block (compressed).
        struct FormatSize
        {
            int format;
            int texel;
            int block;
        };

        const FormatSize formatsizes[] = {
            {1, 4, 0}, {11, 4, 0}, {12, 4, 0}, {7, 3, 0}, {10, 3, 0}, {18, 1, 0}, {19, 1, 0},
            {4, 0, 8}, {8, 0, 8}, {5, 0, 16}, {6, 0, 16}, {20, 0, 16},
        };
    }

    const int TextureFixture::HeaderSize;

    // Compressed sizes round up to whole 4 x 4 blocks. At 8 bytes a block, 8 by 4 gives 2 * 1 * 8
    // = 16, and 1 by 1 still takes a whole block. A format not in the table gives 0.
    int TextureFixture::DataSize(const int width, const int height, const int format)
    {
        for (const FormatSize& entry : formatsizes)
        {
            if (entry.format != format) continue;
            if (entry.texel > 0) return width * height * entry.texel;
            return ((width + 3) / 4) * ((height + 3) / 4) * entry.block;
        }
        return 0;
    }

    int TextureFixture::Side(const int side, const int level)
    {
        // Clamped so that small levels stay one texel wide: 4 >> 3 is 0, which gives 1.
        const int shifted = side >> level;
        return shifted > 1 ? shifted : 1;
    }

    int TextureFixture::ChainLength(const int width, const int height)
    {
        int count = 1;
        // Counts halvings of the longer side. 8 by 4 runs 8, 4, 2 and returns 4 levels; a side of
        // 5 runs 5, 2 and returns 3.
        for (int side = width > height ? width : height; side > 1; side >>= 1) ++count;
        return count;
    }

    std::vector<char> TextureFixture::Pixels(const int level, const int face) const
    {
        std::vector<char> pixels(static_cast<size_t>(DataSize(Side(width, level), Side(height, level), format)));
        // The char cast keeps the low byte. Level 1 of face 0 starts at 32 and level 0 of face 1
        // at 60, so a reader that mixes up levels or faces gets other bytes.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7 + level * 31 + face * 59 + 1);
        return pixels;
    }

    std::string TextureFixture::Bytes() const
    {
        // Four bytes are taken from the literal, so the magic ends with its zero byte; with twelve
        // ints after it, the header is 4 + 48 = 52 bytes, HeaderSize.
        std::string bytes("TEX", 4);
        // An announcedlevels of -1 writes the real level count; any other value lets the header
        // disagree with the level records that follow.
        for (const int value : {1, format, target, width, height, depth, filter, clamp[0], clamp[1], clamp[2], frames,
                 announcedlevels < 0 ? levels : announcedlevels})
        {
            AppendInt(bytes, value);
        }
        for (int level = 0; level < levels; ++level)
        {
            const int levelwidth = Side(width, level);
            const int levelheight = Side(height, level);
            AppendInt(bytes, levelwidth);
            AppendInt(bytes, levelheight);
            AppendInt(bytes, DataSize(levelwidth, levelheight, format));
            for (int face = 0; face < faces; ++face)
            {
                const std::vector<char> pixels = Pixels(level, face);
                bytes.append(pixels.begin(), pixels.end());
            }
        }
        return bytes;
    }

    bool TextureFixture::Write(const std::string& path) const
    {
        std::ofstream file(path, std::ios::binary);
        const std::string bytes = Bytes();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(file);
    }

    std::vector<TextureFixture> TextureFixture::EveryFormat()
    {
        std::vector<TextureFixture> fixtures;
        for (const FormatSize& entry : formatsizes)
        {
            TextureFixture fixture;
            fixture.format = entry.format;
            fixture.width = 8;
            fixture.height = 4;
            fixture.name = "format" + std::to_string(entry.format) + ".tex";
            fixtures.push_back(fixture);
            // The first fixture was already copied into the vector, so raising levels changes only
            // the mipmapped twin: 8 by 4 gets 4 levels.
            fixture.levels = ChainLength(fixture.width, fixture.height);
            fixture.name = "format" + std::to_string(entry.format) + "-mipmaps.tex";
            fixtures.push_back(fixture);
        }
        for (const FormatSize& entry : formatsizes)
        {
            // Cube maps take the uncompressed formats only.
            if (entry.block > 0) continue;
            TextureFixture cube;
            cube.format = entry.format;
            cube.target = 4;
            cube.faces = 6;
            cube.levels = ChainLength(cube.width, cube.height);
            cube.name = "cubemap" + std::to_string(entry.format) + ".tex";
            fixtures.push_back(cube);
        }
        return fixtures;
    }

    void PokeInt(std::string& bytes, const size_t offset, const int value)
    {
        std::string replacement;
        AppendInt(replacement, value);
        // Replaces four bytes, or fewer if the string ends sooner, in which case the string grows;
        // an offset past the end makes std::string throw out_of_range.
        bytes.replace(offset, 4, replacement);
    }
}
