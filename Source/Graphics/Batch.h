#pragma once

#include <cstddef>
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
        // The batches one camera's pass gathered instances in, in the order of their first
        // instance. A pass may run inside another's scripts (a script rendering a second
        // world): its instances go on top of those the outer pass gathered in a shared
        // batch and come off again when it draws or drops them, so that each pass draws
        // its own and the outer one finds its instances as it left them. A batch that
        // ends while queued (a shape's outline, a surface a script let go) leaves every
        // queue it is on.
        class Queue
        {
        public:
            explicit Queue(Camera* owner) : owner(owner) {}
            ~Queue() { Drop(); }
            Queue(const Queue&) = delete;
            Queue& operator=(const Queue&) = delete;

            bool Empty() const { return entries.empty(); }
            std::size_t Size() const { return entries.size(); }
            // The batch queued at the index; null once it ended.
            Batch* operator[](const std::size_t index) const { return entries[index].batch; }
            // Draws each batch's instances of this pass and takes them out: the batches
            // and the instances drawn are added to the counts.
            void Draw(Camera* camera, int& batches, int& instances);
            // Takes this pass's instances out undrawn.
            void Drop();
            // Queues the batch: its instances from here on are this pass's.
            void Push(Batch& batch);

        private:
            friend class Batch;
            // A batch and where it stood before this pass queued it.
            struct Entry
            {
                Batch* batch;
                Queue* queue;
                std::size_t index;
                int first;
            };

            Camera* const owner;
            std::vector<Entry> entries;

            // Puts the entry's batch back as the earlier pass left it.
            static void Pop(const Entry& entry);
        };

        // Puts a batch on the rendering camera's queue. Cameras live above the graphics
        // subsystem, so the camera kind fills it; while it is missing nothing is queued.
        static void (*RegisterWithCamera)(Camera& camera, Batch* batch);

        Surface* surface = nullptr;
        int instancecount = 0;
        // Never shrink: entries past the count are stale.
        std::vector<Mat4> instancematrices;
        // Not counted: the pass that gathered them keeps their entities until it drew
        // them.
        std::vector<Entity*> instanceentities;

        Batch() = default;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        virtual ~Batch();

        // Draws one instance at once, outside the camera's queue, on top of whatever the
        // batch gathered, which stays.
        virtual void DrawInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity);
        // The first instance of a camera's pass queues the batch with the camera, when
        // one is given.
        virtual void AddInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity);
        // Forgets the instances of the running pass.
        virtual void Clear();
        // Draws every instance of the running pass, for the camera whose pass runs.
        virtual void Draw(Camera* camera) = 0;

    protected:
        // The first instance of the running pass; those before it are an outer pass's.
        int first = 0;

    private:
        // The queue of the pass whose instances are on top, and the batch's entry there.
        Queue* queue = nullptr;
        std::size_t queueindex = 0;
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
