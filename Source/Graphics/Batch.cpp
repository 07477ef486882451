/*
 * Holds every pass's instances in one array per batch. `first` marks where the running pass's
 * instances begin. A queue entry saves the batch's earlier first, queue and index, so popping it
 * restores the outer pass exactly.
 */
#include "Graphics/Batch.h"

namespace Veltrane
{
    void (*Batch::RegisterWithCamera)(Camera& camera, Batch* batch) = nullptr;

    Batch::~Batch()
    {
        // Walks the saved queue/index links from the top queue down. It nulls each entry so that
        // Draw and Drop skip this batch.
        for (Queue* at = queue; at;)
        {
            Queue::Entry& entry = at->entries[queueindex];
            entry.batch = nullptr;
            at = entry.queue;
            queueindex = entry.index;
        }
    }

    void Batch::DrawInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity)
    {
        // Moves first to the count so that the single added instance is the whole pass. For
        // example, with first 0 and count 5: first becomes 5, count becomes 6, one instance is
        // drawn, then count returns to 5 and first to 0.
        const int gathered = first;
        first = instancecount;
        AddInstance(nullptr, matrix, color, entity);
        Draw(camera);
        instancecount = first;
        first = gathered;
    }

    void Batch::AddInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity)
    {
        // A camera's passes never nest, so the owner tells the running pass.
        if (camera && (!queue || queue->owner != camera) && RegisterWithCamera) RegisterWithCamera(*camera, this);
        ++instancecount;
        if (static_cast<int>(instancematrices.size()) < instancecount)
        {
            // Doubling keeps resizes rare; entries past the count stay stale.
            instancematrices.resize(2 * instancecount);
            instanceentities.resize(2 * instancecount, nullptr);
        }
        Mat4& entry = instancematrices[instancecount - 1];
        entry = matrix;
        // The colour rides in the rows' w components.
        entry.i.w = color.x;
        entry.j.w = color.y;
        entry.k.w = color.z;
        entry.t.w = color.w;
        instanceentities[instancecount - 1] = entity;
    }

    void Batch::Clear() { instancecount = first; }

    void Batch::Queue::Push(Batch& batch)
    {
        // Records where the batch stood, so Pop can restore it.
        entries.push_back({&batch, batch.queue, batch.queueindex, batch.first});
        batch.queue = this;
        batch.queueindex = entries.size() - 1;
        batch.first = batch.instancecount;
    }

    void Batch::Queue::Pop(const Entry& entry)
    {
        Batch& batch = *entry.batch;
        batch.instancecount = batch.first;
        batch.queue = entry.queue;
        batch.queueindex = entry.index;
        batch.first = entry.first;
    }

    void Batch::Queue::Draw(Camera* camera, int& batches, int& instances)
    {
        for (const Entry& entry : entries)
        {
            Batch* const batch = entry.batch;
            if (!batch) continue;
            ++batches;
            instances += batch->instancecount - batch->first;
            batch->Draw(camera);
            // Resetting the count to first removes this pass's instances.
            Pop(entry);
        }
        entries.clear();
    }

    void Batch::Queue::Drop()
    {
        for (const Entry& entry : entries)
            if (entry.batch) Pop(entry);
        entries.clear();
    }
}
