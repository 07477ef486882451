/*
 * MemoryGraphicsDriver hands out vertex arrays, index arrays and surfaces that hold their data in
 * main memory. Its other Create methods, for textures, contexts, shaders, materials, models,
 * cameras, lights, queries and buffers, return null, and its drawing and state calls do nothing.
 * MemoryArray writes the lock, unlock, enable and disable overrides once for both array bases, and
 * the two concrete arrays add only Copy. Initialize and Supported report true, while the
 * capability queries report no buffers and zero texture units and samples.
 */
#pragma once

#include "Foundation/Bank.h"
#include "Geometry/Surface.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/IndiceArray.h"
#include "Graphics/VertexArray.h"

// A graphics driver whose arrays and surfaces live in main memory: the fuzz targets
// read surfaces with it without a display.
namespace VeltraneFuzz
{
    // Either kind of array over a bank of its own, with nothing to upload or bind.
    template <class Base> class MemoryArray : public Base
    {
    public:
        // Every array starts with an empty bank of its own, and the destructor deletes it. Code
        // that swaps in another bank must therefore delete the old one first, as both Copy methods
        // do.
        MemoryArray() { this->bank = Veltrane::Bank::Create(0); }
        ~MemoryArray() override { delete this->bank; }
        void Lock() override {}
        // Nothing is uploaded, so marking the array changed on unlock is the only effect a lock
        // has.
        void Unlock() override { this->changed = true; }
        void Enable() override {}
        void Disable() override {}
    };

    class MemoryVertexArray : public MemoryArray<Veltrane::VertexArray>
    {
    public:
        // The copy carries the three values CreateVertexArray stored, plus its own copy of the
        // bank, so deleting either array leaves the other intact.
        VertexArray* Copy() override
        {
            MemoryVertexArray* const copy = new MemoryVertexArray;
            copy->type = type;
            copy->datatype = datatype;
            copy->elements = elements;
            // This deletes the empty bank the constructor made, so it is not lost when the copied
            // bank replaces it.
            delete copy->bank;
            copy->bank = bank->Copy();
            return copy;
        }
    };

    class MemoryIndiceArray : public MemoryArray<Veltrane::IndiceArray>
    {
    public:
        // CreateIndiceArray ignores its arguments and stores nothing else, so the bank is all an
        // index array copy needs to carry.
        IndiceArray* Copy() override
        {
            MemoryIndiceArray* const copy = new MemoryIndiceArray;
            delete copy->bank;
            copy->bank = bank->Copy();
            return copy;
        }
    };

    class MemorySurface : public Veltrane::Surface
    {
    public:
        Surface* Copy() override
        {
            MemorySurface* const copy = new MemorySurface;
            CopyTo(copy);
            return copy;
        }
        void Draw() override {}
    };

    class MemoryGraphicsDriver : public Veltrane::GraphicsDriver
    {
    public:
        bool Initialize() override { return true; }
        bool BuffersSupported() override { return false; }
        int GetMaxBufferColorTextures() override { return 0; }
        int GetMaxTextureUnits() override { return 0; }
        int GetMaxContextSamples() override { return 0; }
        int GetMaxTextureSamples() override { return 0; }
        bool Supported() override { return true; }
        int GetVendor() override { return 0; }
        std::string GetDeviceName() override { return "memory"; }
        Veltrane::Texture* CreateTexture() override { return nullptr; }
        Veltrane::Context* CreateContext(Veltrane::Window*, const int) override { return nullptr; }
        Veltrane::Texture* CreateTexture(const int, const int, const int, const int, const int) override
        {
            return nullptr;
        }
        Veltrane::Surface* CreateSurface() override
        {
            // The surface is given this driver as its driver before it is returned.
            Veltrane::Surface* const surface = new MemorySurface;
            surface->driver = this;
            return surface;
        }
        Veltrane::Shader* CreateShader() override { return nullptr; }
        void SetContext(Veltrane::Context*) override {}
        Veltrane::Material* CreateMaterial() override { return nullptr; }
        // These three values are stored as given, with no check.
        Veltrane::VertexArray* CreateVertexArray(const int type, const int datatype, const int elements) override
        {
            MemoryVertexArray* const array = new MemoryVertexArray;
            array->type = type;
            array->datatype = datatype;
            array->elements = elements;
            return array;
        }
        Veltrane::IndiceArray* CreateIndiceArray(const int, const int) override { return new MemoryIndiceArray; }
        Veltrane::Model* CreateModel() override { return nullptr; }
        Veltrane::Camera* CreateCamera(Veltrane::Entity*) override { return nullptr; }
        Veltrane::PointLight* CreatePointLight() override { return nullptr; }
        Veltrane::OcclusionQuery* CreateOcclusionQuery() override { return nullptr; }
        void SetBlendMode(const int) override {}
        // Nothing to draw into.
        void SetViewport(const int, const int, const int, const int) override {}
        Veltrane::Buffer* CreateBuffer(const int, const int, const int, const int, const int) override
        {
            return nullptr;
        }
        void DrawText(const std::string&, const float, const float, Veltrane::Font*) override {}
        void DrawRect(const float, const float, const float, const float, const int) override {}
        void BeginChars(const float, const float, const int) override {}
        void EndChars() override {}
        void DrawChar(const float, const float, const float, const float, const Veltrane::Vec4&) override {}
        void DrawLine(const float, const float, const float, const float, const bool) override {}
        void DrawPixel(const float, const float) override {}
        void DrawImage(Veltrane::Texture*, const float, const float, const float, const float) override {}
        void TileImage(Veltrane::Texture*) override {}
        void SetShader(Veltrane::Shader*) override {}
    };
}
