#include "Graphics/Batch.h"

namespace Veltrane
{
    void (*Batch::RegisterWithCamera)(Camera& camera, Batch* batch) = nullptr;

    void Batch::DrawInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity)
    {
        Clear();
        AddInstance(nullptr, matrix, color, entity);
        Draw(camera);
        Clear();
    }

    void Batch::AddInstance(Camera* camera, const Mat4& matrix, const Vec4& color, Entity* entity)
    {
        if (camera && instancecount == 0 && RegisterWithCamera) RegisterWithCamera(*camera, this);
        ++instancecount;
        if (static_cast<int>(instancematrices.size()) < instancecount)
        {
            instancematrices.resize(2 * instancecount);
            instanceentities.resize(2 * instancecount, nullptr);
        }
        Mat4& entry = instancematrices[instancecount - 1];
        entry = matrix;
        entry.i.w = color.x;
        entry.j.w = color.y;
        entry.k.w = color.z;
        entry.t.w = color.w;
        instanceentities[instancecount - 1] = entity;
    }

    void Batch::Clear() { instancecount = 0; }
}
