#pragma once

#include <cstdint>
#include <string>

namespace Veltrane
{
    class Stream;

    // The header and level records of a texture file, read and checked without a GPU,
    // so that a damaged or hostile file is refused before any storage is allocated and
    // no later read can run past the end of the file.
    class TextureFile
    {
    public:
        static const int HeaderSize = 52;
        static const int RecordHeaderSize = 12;

        // The largest side the GPU takes for each target.
        struct Limits
        {
            int texture = 0;
            int cubemap = 0;
        };

        int format = 0;
        int target = 0;
        int width = 0;
        int height = 0;
        int depth = 0;
        int filter = 0;
        bool clampu = false;
        bool clampv = false;
        bool clampw = false;
        int levels = 0;
        // The line a refused file prints, "Error: " included.
        std::string error;

        // Reads the header and checks every level record against the texture it
        // announces; false with error set when the file is refused.
        bool Read(Stream& stream, const Limits& limits);
        // The refusal of a level count other than the texture's own; empty when it fits.
        std::string MipmapCountError(const int expected) const;
        // Everything a load refuses: Read followed by the level-count check.
        bool Validate(Stream& stream, const Limits& limits);

        int CountFaces() const;
        bool HasMipmaps() const;
        // The geometry shared by textures and the file. A level side is never below 1;
        // data sizes are 64-bit so that damaged sizes cannot overflow.
        static int MipmapSide(const int side, const int level);
        static int64_t DataSize(const int width, const int height, const int depth, const int format);
        static int MipmapCount(const int width, const int height);
        static bool IsCompressed(const int format);
        // Where the pixel data of a level begins.
        static int64_t LevelDataOffset(const int level, const int width, const int height, const int depth,
            const int format, const int faces);

        static const std::string HeaderNotFound;
        static const std::string UnsupportedVersion;
        static const std::string InitializeFailed;
        static const std::string Truncated;

    private:
        bool Fail(const std::string& line);
        void ReadFields(Stream& stream);
        bool Acceptable(const Limits& limits) const;
        bool ReadLevels(Stream& stream);
        std::string LevelError(const int level, const int storedwidth, const int storedheight, const int storedsize) const;
    };
}
