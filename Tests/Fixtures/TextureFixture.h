#pragma once

#include <string>
#include <vector>

namespace VeltraneFixtures
{
    // Builds texture files byte by byte, independently of the engine's writer, so that
    // tests can feed the reader good files of every format and damage them at will.
    struct TextureFixture
    {
        static const int HeaderSize = 52;

        std::string name;
        int format = 1;
        int target = 2;
        int width = 4;
        int height = 4;
        int depth = 1;
        int filter = 0;
        int clamp[3] = {0, 0, 0};
        int frames = 1;
        // Level records written, and the count the header announces (-1: the same).
        int levels = 1;
        int announcedlevels = -1;
        // Pixel data written per level; 6 for a cube map.
        int faces = 1;

        // The bytes of one face of one level, as the file's size table gives them.
        static int DataSize(const int width, const int height, const int format);
        static int Side(const int side, const int level);
        // The full chain of levels of a size.
        static int ChainLength(const int width, const int height);

        // The pixel bytes of a face of a level: a pattern that differs by level and face.
        std::vector<char> Pixels(const int level, const int face) const;
        std::string Bytes() const;
        bool Write(const std::string& path) const;

        // One well-formed file of each format the reader takes, with and without mipmaps,
        // and a cube map.
        static std::vector<TextureFixture> EveryFormat();
    };

    // Overwrites the little-endian int at the offset of a file's bytes.
    void PokeInt(std::string& bytes, const size_t offset, const int value);
}
