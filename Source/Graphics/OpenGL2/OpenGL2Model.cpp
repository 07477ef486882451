#include "Graphics/OpenGL2/OpenGL2Model.h"

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/Material.h"

namespace Veltrane
{
    namespace
    {
        // Surfaces of this blend mode are drawn in neither pass.
        constexpr int NeverDrawn = 5;
    }

    void OpenGL2Model::Draw(Camera* camera, const bool recursive, const bool sortedpass)
    {
        const int slot = camera->colormode == 2 ? COLOR_EDIT : COLOR_DIFFUSE;
        Vec4 color = GetDrawColor(slot);
        // The editor's shader reads the lowered alpha as the selection mark; every
        // surface carries the same mark, however many the model has.
        if (GetSelected()) color.w -= 10;
        bool queued = false;
        for (Surface* const surface : surfaces)
        {
            Material* const material = surface->material;
            if (!surface->batch || (material && material->blendmode == NeverDrawn)) continue;
            const bool sorts = material && material->zsort;
            if (sortedpass)
            {
                if (sorts) surface->batch->DrawInstance(camera, mat, color, this);
                continue;
            }
            if (!sorts)
                surface->batch->AddInstance(camera, mat, color, this);
            else if (!queued)
            {
                camera->sortedobjects.push_back({this, surface, (aabb.center - camera->GetPosition(true)).Length()});
                queued = true;
            }
        }
        if (!sortedpass)
            Entity::Draw(camera, recursive, false);
        else if (recursive)
            DrawKids(camera, true);
    }
}
