#pragma once

#include <DebugDraw.h>

#include <list>

#include "Math/Vec4.h"

namespace Veltrane
{
    class Material;
    class Surface;

    // Turns the debug drawing of the navigation library into engine surfaces: one surface
    // per batch, of which only the triangle batches are kept, in world space.
    class NavMeshDebugger : public duDebugDraw
    {
    public:
        // Each holds one reference; oldest first.
        std::list<Surface*> surfaces;
        int primitive = DU_DRAW_POINTS;
        // The batch being built; null outside a batch or without a graphics driver.
        Surface* surface = nullptr;
        Vec4 color;
        Material* material = nullptr;
        // The material is looked for once, found or not.
        bool materialloaded = false;

        NavMeshDebugger();
        ~NavMeshDebugger() override;

        void depthMask(bool state) override;
        void texture(bool state) override;
        void begin(duDebugDrawPrimitives primitive, float size) override;
        void vertex(const float* position, unsigned int color) override;
        void vertex(const float x, const float y, const float z, unsigned int color) override;
        void vertex(const float* position, unsigned int color, const float* uv) override;
        void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                    const float v) override;
        void end() override;
        virtual void Clear();

    private:
        bool Kept() const;
        void IndexTriangles();
        void IndexQuads();
    };
}
