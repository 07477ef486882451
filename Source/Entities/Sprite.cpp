#include "Entities/Sprite.h"

#include <optional>

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsDriver.h"
#include "Math/Math.h"

namespace Veltrane
{
    namespace
    {
        // How far from the vertical a direction may lean, for its rounding, and still be
        // taken as vertical.
        constexpr float Upright = 1e-5f;
        // How far beyond the edge of the picture, in degrees, the facing's turning point
        // is kept.
        constexpr float Margin = 10;

        Vec3 Axis(const Vec4& row) { return Vec3(row.x, row.y, row.z).Normalize(); }

        // The horizontal part of a direction, of unit length, or nothing when it has none.
        Vec3 Flat(const Vec3& v) { return Vec3(v.x, 0, v.z).Normalize(); }

        // The quad's z axis along the direction and its y axis along what of the up lies
        // across it; false when the up runs along the direction and names no turn.
        bool Face(Mat4& m, const Vec3& direction, const Vec3& up)
        {
            const Vec3 across = up - direction * up.Dot(direction);
            if (across.Length() <= Upright) return false;
            const Vec3 j = across.Normalize();
            const Vec3 i = j.Cross(direction);
            m.i = Vec4(i.x, i.y, i.z, 0);
            m.j = Vec4(j.x, j.y, j.z, 0);
            m.k = Vec4(direction.x, direction.y, direction.z, 0);
            return true;
        }

        // How far from the viewing axis, in degrees, the picture reaches towards where the
        // vertical shows in it; an orthographic picture sees one direction only.
        float Reach(Camera& camera, const Vec3& right, const Vec3& up)
        {
            if (camera.GetProjectionMode() != Camera::Perspective) return 0;
            const float tangent = camera.fovtangent;
            const Vec2 vertical(right.y, up.y);
            const float length = vertical.Length();
            if (length <= Upright) return Math::ATan(tangent);
            const float aspect = camera.aspect > 0 ? camera.aspect : 1;
            return Math::ATan(tangent * length / Math::Max(Math::Abs(vertical.y), Math::Abs(vertical.x) / aspect));
        }

        // The up that sprites keep their facing to for the camera, or nothing for the
        // world's up as it is. A facing direction along the up names no turn, and next to
        // it the facing turns right round: so, as the view nears the vertical, the up
        // leans off the vertical enough to keep that point beyond the edge of the picture,
        // and lies flat along the camera's own up when the view is vertical. Then the
        // facing follows a sprite's place and the camera's pitch smoothly; a view far
        // enough from the vertical keeps the world's up.
        //
        // The up leans towards the camera's own up and, more and more as the view leans
        // off the vertical, away from where the view looks. The two agree for a camera
        // that is not rolled; for a rolled one only the second keeps the turning point out
        // of the picture. For a camera upside down they oppose and the facing turns over
        // where the first would bring the turning point into the picture's margin.
        std::optional<Vec3> FacingUp(Camera& camera)
        {
            const Vec3 right = Axis(camera.mat.i), up = Axis(camera.mat.j), ahead = Axis(camera.mat.k);
            const float lean = Math::ACos(Math::Min(1.0f, Math::Abs(ahead.y)));
            const float ramp = Math::Min(Reach(camera, right, up) + Margin, 90.0f);
            if (lean >= ramp) return std::nullopt;
            const Vec3 away = Flat(ahead) * (ahead.y > 0 ? -1.0f : 1.0f);
            const float weight = lean / ramp * (90 + ramp) / Math::Max(90 - ramp, Upright);
            const Vec3 toward = (Flat(up) + away * weight).Normalize();
            const float tilt = 90 * (1 - lean / ramp);
            return Vec3(0, Math::Cos(tilt), 0) + toward * Math::Sin(tilt);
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
        const std::optional<Vec3> up = FacingUp(*camera);
        if (!up && Vec2(d.x, d.z).Length() > Upright)
            m.MakeDir(d, 2);
        else if (!Face(m, d, up.value_or(Vec3(0, 1, 0))))
            Face(m, d, Axis(camera->mat.j));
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
