#pragma once

#include <cstdint>
#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Bank;
    class Stream;
    class Texture;

    // The texture last bound on each texture unit. Uploads and read-backs, which bind to
    // unit 0, use it to put the previous unit-0 texture back afterwards.
    extern Texture* BoundTexture__[32];

    // The image asset: a 2D texture or cube map of one pixel format, with an optional
    // mipmap chain, a filter and clamp modes. This class holds everything that does not
    // touch the GPU (geometry, the texture file, the level-by-level loading); the graphics
    // driver's texture class supplies storage, transfers and binding.
    class Texture : public Asset
    {
    public:
        static const int Units = 32;

        static const int Texture1D = 1;
        static const int Texture2D = 2;
        static const int Texture3D = 3;
        static const int Cubemap = 4;

        static const int RGBA = 1;
        static const int RGBA8 = 1;
        static const int RGBA16 = 2;
        static const int RGBA32 = 3;
        static const int RGBADXTC1 = 4;
        static const int RGBADXTC3 = 5;
        static const int RGBADXTC5 = 6;
        static const int RGB = 7;
        static const int RGBDXTC1 = 8;
        static const int BGR = 10;
        static const int BGRA = 11;
        static const int Depth = 12;
        static const int Depth24 = 12;
        static const int Depth32 = 13;
        static const int Float16 = 14;
        static const int Float32 = 15;
        static const int Float = 15;
        static const int Shadow = 16;
        static const int RGBPacked = 17;
        static const int Alpha = 18;
        static const int Intensity = 19;
        static const int RGBADXT5n = 20;

        static const int Unique = 1;
        static const int Mipmaps = 2;
        static const int Unmanaged = 4;
        static const int NoBackgroundLoad = 1;

        static const int Pixel = 0;
        static const int Smooth = 1;

        static const int Diffuse = 0;
        static const int Normal = 1;
        static const int Specular = 2;
        static const int Lightmap = 3;
        static const int Reflection = 4;
        static const int Emission = 5;
        static const int Displacement = 6;
        static const int Ambient = 7;
        static const int Refraction = 8;

        int filter = Pixel;
        int format = 0;
        int target = Texture2D;
        bool mipmaps = false;
        float anisotropy = 1.0f;
        int boundunit = -1;
        int width = 0;
        int height = 0;
        int depth = 1;
        bool clampu = false;
        bool clampv = false;
        bool clampw = false;
        int streamlevel = -1;
        int samples = 0;
        Stream* stream = nullptr;
        int64_t memoryusage = 0;
        int dataoffset = -1;

        Texture() = default;
        ~Texture() override;

        virtual int CountFaces();
        virtual bool Save(const std::string& path);
        virtual void GetPixels(char* pixels, const int miplevel = 0, const int frame = 0, const int face = 0) = 0;
        virtual void SetPixels(const char* pixels, const int miplevel = 0, const int frame = 0, const int face = 0) = 0;
        virtual bool GenerateMipmaps(Bank* bank);
        virtual void ContinueLoading();
        virtual void FinishLoading();
        virtual int CountMipmaps();
        virtual void ReadMipmap(const int level);
        virtual int GetMipmapSize(const int level);
        virtual int GetMipmapWidth(const int level);
        virtual int GetMipmapHeight(const int level);
        virtual int GetMipmapDepth(const int level);
        virtual int CountFrames();
        virtual bool Initialize(const int width, const int height, const int format, const int flags, const int frames,
            const int samples) = 0;
        virtual int GetWidth(const int level = 0);
        virtual int GetHeight(const int level = 0);
        virtual int GetDepth(const int level = 0);
        virtual void SetFilter(const int filter);
        virtual int GetDataSize(const int width, const int height, const int format);
        virtual void Bind(const int unit = 0) = 0;
        virtual int GetTarget();
        virtual int GetFormat();
        virtual void SetClampMode(const bool u, const bool v = false, const bool w = false);
        virtual bool GetClampMode(const int axis = 0);
        virtual void SetAnisotropy(const float anisotropy);
        virtual float GetAnisotropy();
        virtual int GetFilter();
        virtual void Draw(const int x, const int y, const int width = 0, const int height = 0);
        // The largest side the GPU accepts for a texture of the target; files announcing
        // more are refused before anything is allocated.
        virtual int GetSizeLimit(const int target) = 0;

        // The cached texture of the file, or a new one read from it; null on failure.
        static Texture* Load(const std::string& path, const int flags = 0);
        // A texture with storage and no path, outside the cache; null when the sizes,
        // the frames or the back end refuse.
        static Texture* Create(const int width, const int height, const int format = RGBA, const int flags = 0,
            const int frames = 1, const int samples = 0);

        bool Reload(const int flags) override;
        void Reset() override;
        std::string GetClassName() override;

    private:
        bool ReloadFile();
        bool ReloadLightmap();
        void CloseStream();
        int64_t LevelDataOffset(const int level);
    };
}
