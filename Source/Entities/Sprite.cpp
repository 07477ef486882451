#include "Entities/Sprite.h"

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsDriver.h"

namespace Veltrane
{
    namespace
    {
        // How far from the vertical a facing direction may lean, for its rounding, and
        // still be taken as vertical.
        constexpr float Upright = 1e-5f;

        // Along the vertical a facing direction names no turn about itself: the quad
        // lies flat, its x axis along the camera's, so that it runs across the picture
        // as the camera sees it. Any other direction keeps the facing it gave.
        void LieAlongCamera(Mat4& m, const Vec3& direction, const Mat4& view)
        {
            const float lean = Vec2(direction.x, direction.z).Length();
            const Vec3 across(view.i.x, 0, view.i.z);
            if (!(lean <= Upright) || direction.y == 0 || across.Length() <= Upright) return;
            const Vec3 i = across.Normalize();
            const Vec3 k(0, direction.y > 0 ? 1.0f : -1.0f, 0);
            const Vec3 j = k.Cross(i);
            m.i = Vec4(i.x, i.y, i.z, 0);
            m.j = Vec4(j.x, j.y, j.z, 0);
            m.k = Vec4(k.x, k.y, k.z, 0);
        }
    }

    Sprite::Sprite()
    {
        renderable = true;
        renderableentitycount = 1;
        if (!graphicsdriver) return;
        surface = graphicsdriver->CreateSurface();
        static const float corners[4][4] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 1, 1}, {0.5f, 0.5f, 1, 0},
                                            {-0.5f, 0.5f, 0, 0}};
        for (const auto& c : corners) surface->AddVertex(c[0], c[1], 0, 0, 0, 1, c[2], c[3], 0, 0, 1, 1, 1, 1);
        surface->AddTriangle(0, 1, 2);
        surface->AddTriangle(0, 2, 3);
    }

    Sprite::~Sprite()
    {
        if (surface) surface->Release();
        surface = nullptr;
    }

    Sprite* Sprite::Create(Entity* parent)
    {
        Sprite* const sprite = new Sprite;
        if (parent) sprite->SetParent(parent, false);
        return sprite;
    }

    void Sprite::SetSize(const float width, const float height) { size = Vec2(width, height); }

    Vec2 Sprite::GetSize() { return size; }

    void Sprite::SetAngle(const float degrees) { angle = degrees; }

    Mat4 Sprite::GetFacingMatrix(Camera* camera)
    {
        const Vec3 p = GetPosition(true);
        Vec3 d;
        if (camera->GetProjectionMode() == Camera::Perspective)
            d = camera->GetPosition(true) - p;
        else
            d = Vec3(-camera->mat.k.x, -camera->mat.k.y, -camera->mat.k.z);
        d = d.Normalize();
        Mat4 m;
        m.MakeDir(d, 2);
        LieAlongCamera(m, d, camera->mat);
        Mat4 roll;
        roll.MakeRotation(0, 0, angle);
        m = m * roll;
        m.i = m.i * size.x;
        m.j = m.j * size.y;
        m.t.x = p.x;
        m.t.y = p.y;
        m.t.z = p.z;
        return m;
    }

    void Sprite::Draw(Camera* camera, const bool, const bool)
    {
        if (surface && surface->batch)
            surface->batch->DrawInstance(camera, GetFacingMatrix(camera), GetColor(COLOR_DIFFUSE), this);
    }

    Entity* Sprite::Duplicate(const int mode, const bool recursive)
    {
        Sprite* const sprite = Create(nullptr);
        sprite->size = size;
        sprite->angle = angle;
        if (surface && sprite->surface) sprite->surface->SetMaterial(surface->GetMaterial());
        return Entity::Duplicate(sprite, recursive, mode);
    }

    Entity* Sprite::Copy(const bool recursive) { return Duplicate(1, recursive); }

    Entity* Sprite::Instance(const bool recursive) { return Duplicate(0, recursive); }

    std::string Sprite::GetClassName() { return "Sprite"; }

    void Sprite::SetMaterial(Material* const m, const bool)
    {
        if (surface) surface->SetMaterial(m);
        Entity::SetMaterial(m, false);
    }
}
