#pragma once

namespace Veltrane
{
    class Surface;

    // The renderer's record of one surface, made by the driver's surface when it is
    // constructed and deleted by the surface. The render pass gathers its instances here.
    class Batch
    {
    public:
        Surface* surface = nullptr;

        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        virtual ~Batch() = default;
    };
}
