/*
 * Keeps each mipmap level and face of a texture as a byte vector keyed by (level, face), so file
 * code can be checked without a GPU. Initialize rejects fewer than one frame, stores the size and
 * format, and allocates zeroed storage for each face and level through SetPixels with null pixels,
 * which records no upload. SetPixels and GetPixels finish any pending load first, while Bind only
 * continues it.
 */
#pragma once

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "Graphics/Texture.h"

namespace VeltraneTest
{
    // A texture whose levels live in main memory: the file reader, writer and loader are
    // tested with it without a GPU.
    class MemoryTexture : public Veltrane::Texture
    {
    public:
        // (level, face) to the level's bytes; absent until allocated.
        std::map<std::pair<int, int>, std::vector<char>> levels;
        // Every upload with pixels, (level, face), in order.
        std::vector<std::pair<int, int>> uploads;
        // Returned by GetSizeLimit for any argument; tests may lower it.
        int limit = 1024;

        bool Initialize(const int width, const int height, const int format, const int flags, const int frames,
            const int samples) override
        {
            if (frames < 1) return false;
            this->width = width;
            this->height = height;
            this->format = format;
            this->samples = samples;
            mipmaps = (flags & Mipmaps) != 0;
            levels.clear();
            for (int face = 0; face < CountFaces(); ++face)
            {
                for (int level = 0; level < CountMipmaps(); ++level) SetPixels(nullptr, level, 0, face);
            }
            return true;
        }

        void SetPixels(const char* pixels, const int level, const int, const int face) override
        {
            FinishLoading();
            std::vector<char>& bytes = levels[{level, face}];
            // Storage is resized to GetMipmapSize for the level and zeroed before copying, so a
            // null upload clears it.
            bytes.assign(static_cast<size_t>(GetMipmapSize(level)), 0);
            if (pixels && !bytes.empty()) std::memcpy(bytes.data(), pixels, bytes.size());
            if (pixels) uploads.emplace_back(level, face);
        }

        void GetPixels(char* pixels, const int level, const int, const int face) override
        {
            FinishLoading();
            // operator[] inserts an empty vector for an unallocated level, and then nothing is
            // copied into pixels.
            const std::vector<char>& bytes = levels[{level, face}];
            if (!bytes.empty()) std::memcpy(pixels, bytes.data(), bytes.size());
        }

        void Bind(const int unit) override
        {
            ContinueLoading();
            boundunit = unit;
        }

        int GetSizeLimit(const int) override { return limit; }
        Asset* Copy() override { return nullptr; }
    };
}
