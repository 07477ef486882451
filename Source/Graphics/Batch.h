#pragma once

#include <vector>

#include "Math/Mat4.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Camera;
    class Entity;
    class Surface;

    // The renderer's record of one surface, made by the driver's surface when it is
    // constructed and deleted by the surface. The render pass gathers its instances here:
    // each the entity's global matrix with the instance colour in the rows' w components.
    class Batch
    {
    public:
        // Puts a batch on the rendering camera's list. Cameras live above the graphics
        // subsystem, so the camera kind fills it; while it is missing nothing is listed.
        static void (*RegisterWithCamera)(Camera& camera, Batch* batch);

        Surface* surface = nullptr;
        int instancecount = 0;
        // Never shrink: entries past the count are stale.
        std::vector<Mat4> instancematrices;
        // Not counted: a batch is drawn and cleared in the pass that filled it.
        std::vector<Entity*> instanceentities;

        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        virtual ~Batch() = default;

        // Draws one instance at once, outside the camera's list: whatever the batch had
        // gathered is dropped.
        virtual void DrawInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity);
        // The first instance of a pass lists the batch with the camera, when one is given.
        virtual void AddInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity);
        virtual void Clear();
        // Draws every instance gathered, for the camera whose pass runs.
        virtual void Draw(Camera* camera) = 0;
    };

    // A blended surface or an object queued by a drawing entity; the camera draws them
    // farthest first, equal distances in the order added.
    struct SortedObject
    {
        Entity* entity = nullptr;
        Surface* surface = nullptr;
        float distance = 0;

        static bool Compare(const SortedObject& a, const SortedObject& b) { return a.distance > b.distance; }
    };
}
