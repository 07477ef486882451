#pragma once

#include "Graphics/Texture.h"

namespace Veltrane
{
    // The OpenGL 2 texture: one GL texture object with its storage, uploads, read-backs
    // and binding. Uploads and read-backs bind to unit 0 and put back what was bound
    // there, and leave the pixel row lengths at 0 for whoever reads or writes next.
    class OpenGL2Texture : public Texture
    {
    public:
        unsigned int glname = 0;

        ~OpenGL2Texture() override;

        virtual unsigned int GetGLTarget();

        bool Reload(const int flags) override;
        void Reset() override;
        Asset* Copy() override;
        void GetPixels(char* pixels, const int miplevel = 0, const int frame = 0, const int face = 0) override;
        void SetPixels(const char* pixels, const int miplevel = 0, const int frame = 0, const int face = 0) override;
        bool Initialize(const int width, const int height, const int format, const int flags, const int frames,
            const int samples) override;
        void SetFilter(const int filter) override;
        void Bind(const int unit = 0) override;
        int GetSizeLimit(const int target) override;

        struct GLFormat;

    private:
        void Renew();
        void ApplyFilter();
        // Binds to unit 0 with the pixel rows of the level tightly packed; the returned
        // texture is the one to put back on unit 0 afterwards.
        Texture* BeginTransfer(const int level);
        void EndTransfer(Texture* previous);
        unsigned int FaceTarget(const int face);
        // False when the cube map is larger than the GPU takes: nothing is uploaded.
        bool Upload(const GLFormat& entry, const char* pixels, const int level, const int face);
        void CountAllocation(const GLFormat& entry, const int level);
        bool LevelDefined(const int level, const int face);
    };
}
