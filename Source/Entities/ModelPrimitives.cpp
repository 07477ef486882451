#include "Entities/Model.h"
#include "Geometry/Surface.h"
#include "Math/Math.h"

// The primitive builders of the model kind: one surface each, in the model's own space
// and of unit size, except the box, whose edges are given.
namespace Veltrane
{
    namespace
    {
        // A vertex of a primitive: white, without second texture coordinates.
        int AddPoint(Surface* surface, const Vec3& p, const Vec3& n, const float u = 0, const float v = 0)
        {
            return surface->AddVertex(p.x, p.y, p.z, n.x, n.y, n.z, u, v, 0, 0, 1, 1, 1, 1);
        }

        // A quad's four corners, added in order, and its two triangles in the given winding.
        void Quad(Surface* surface, const Vec3 (&corners)[4], const Vec3& normal, const bool forward)
        {
            static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            int v[4];
            for (int i = 0; i < 4; ++i) v[i] = AddPoint(surface, corners[i], normal, uv[i][0], uv[i][1]);
            if (forward)
            {
                surface->AddTriangle(v[0], v[1], v[2]);
                surface->AddTriangle(v[0], v[2], v[3]);
            }
            else
            {
                surface->AddTriangle(v[2], v[1], v[0]);
                surface->AddTriangle(v[3], v[2], v[0]);
            }
        }

        Vec3 Ring(const float angle, const float y)
        {
            return Vec3(0.5f * Math::Cos(angle), y, 0.5f * Math::Sin(angle));
        }

        // The way round the side of a cylinder or cone of n sides, from its seam: the
        // texture's u runs once round, the same way as the sphere's, with its seam at the
        // side facing +z as the sphere's is, so that the side a camera looking along +z
        // sees shows the texture's middle, its left edge on the left. The seam stands on
        // the ring's point nearest +z, so the points are those of the ring from angle 0.
        class Around
        {
        public:
            explicit Around(const int n) : n(n), seam((n + 2) / 4) {}
            float Angle(const float step) const { return (seam + step) / n * 360; }
            float U(const float step) const { return step / n; }

        private:
            const int n;
            const int seam;
        };

        // A cap's point, its texture laid across it as on a box's top and bottom.
        int AddCapPoint(Surface* surface, const float angle, const float y)
        {
            const Vec3 p = Ring(angle, y);
            return AddPoint(surface, p, Vec3(0, y < 0 ? -1.0f : 1.0f, 0), 0.5f + p.x, 0.5f - p.z);
        }

        // A cone of height 1 and radius 0.5 rises 26.6 degrees from upright: its normals
        // stand square to that slope.
        Vec3 ConeNormal(const float angle) { return Vec3(Math::Cos(angle), 0.5f, Math::Sin(angle)).Normalize(); }

        // A point of the sphere at latitude phi from the top pole and longitude lambda.
        Vec3 SpherePoint(const float phi, const float lambda)
        {
            return Vec3(0.5f * (-Math::Cos(lambda) * Math::Sin(phi)), 0.5f * Math::Cos(phi),
                        0.5f * (Math::Sin(lambda) * Math::Sin(phi)));
        }

        Vec3 Mirror(const Vec3& p) { return Vec3(p.x, -p.y, p.z); }

        // Sphere vertices of their own, added in order, and two triangles of them; the
        // normals are set from the positions when the sphere is done.
        template <int N>
        void SpherePatch(Surface* surface, const Vec3 (&points)[N], const Vec2 (&uv)[N], const int (&triangles)[6])
        {
            const int first = surface->CountVertices();
            for (int i = 0; i < N; ++i) AddPoint(surface, points[i], Vec3(0, 0, 0), uv[i].x, uv[i].y);
            surface->AddTriangle(first + triangles[0], first + triangles[1], first + triangles[2]);
            surface->AddTriangle(first + triangles[3], first + triangles[4], first + triangles[5]);
        }
    }

    void Model::FinishPrimitive()
    {
        localaabb = surfaces.front()->aabb;
        // Under a parent the model stands where the parent put it: its global box goes
        // there too, or lights and picks would look for it at the origin.
        if (parent) return UpdateAABB(GlobalAABB);
        aabb = localaabb;
        InvalidateRecursiveAABB();
    }

    Model* Model::Box(Entity* parent) { return Box(1, 1, 1, parent); }

    Model* Model::Box(const float size, Entity* parent) { return Box(size, size, size, parent); }

    Model* Model::Box(const float width, const float height, const float depth, Entity* parent)
    {
        Model* const model = Create(parent);
        if (!model) return nullptr;
        Surface* const s = model->AddSurface();
        const float x0 = -width / 2, x1 = width / 2, y0 = -height / 2, y1 = height / 2, z0 = -depth / 2,
                    z1 = depth / 2;
        Quad(s, {Vec3(x0, y0, z0), Vec3(x0, y1, z0), Vec3(x1, y1, z0), Vec3(x1, y0, z0)}, Vec3(0, 0, -1), true);
        Quad(s, {Vec3(x0, y0, z1), Vec3(x0, y1, z1), Vec3(x1, y1, z1), Vec3(x1, y0, z1)}, Vec3(0, 0, 1), false);
        Quad(s, {Vec3(x0, y0, z0), Vec3(x0, y1, z0), Vec3(x0, y1, z1), Vec3(x0, y0, z1)}, Vec3(-1, 0, 0), false);
        Quad(s, {Vec3(x1, y0, z0), Vec3(x1, y1, z0), Vec3(x1, y1, z1), Vec3(x1, y0, z1)}, Vec3(1, 0, 0), true);
        Quad(s, {Vec3(x0, y0, z0), Vec3(x0, y0, z1), Vec3(x1, y0, z1), Vec3(x1, y0, z0)}, Vec3(0, -1, 0), false);
        Quad(s, {Vec3(x0, y1, z0), Vec3(x0, y1, z1), Vec3(x1, y1, z1), Vec3(x1, y1, z0)}, Vec3(0, 1, 0), true);
        s->UpdateTangentsAndBinormals();
        s->Update(false);
        s->Lock();
        model->FinishPrimitive();
        return model;
    }

    Model* Model::Cone(const int sides, Entity* parent)
    {
        if (sides < 3 || !Surface::Countable(1, 3 * (int64_t{sides} + 1), 6 * int64_t{sides})) return nullptr;
        Model* const model = Create(parent);
        if (!model) return nullptr;
        Surface* const s = model->AddSurface();
        const Around around(sides);
        for (int i = 0; i <= sides; ++i)
        {
            // The apex serves the one side face between this step and the one before:
            // it takes that face's middle direction.
            const float middle = i - 0.5f;
            AddPoint(s, Vec3(0, 0.5f, 0), ConeNormal(around.Angle(middle)), around.U(middle), 0);
            AddPoint(s, Ring(around.Angle(i), -0.5f), ConeNormal(around.Angle(i)), around.U(i), 1);
            AddCapPoint(s, around.Angle(i), -0.5f);
            if (i == 0) continue;
            s->AddTriangle(3 * i, 3 * i + 1, 3 * i - 2);
            s->AddTriangle(3 * i + 2, 2, 3 * i - 1);
        }
        s->Update(false);
        s->Lock();
        model->FinishPrimitive();
        return model;
    }

    Model* Model::Cylinder(const int sides, Entity* parent)
    {
        if (sides < 3 || !Surface::Countable(1, 4 * int64_t{sides} + 2, 3 * (4 * int64_t{sides} - 2)))
            return nullptr;
        Model* const model = Create(parent);
        if (!model) return nullptr;
        Surface* const s = model->AddSurface();
        const int n = sides;
        auto angle = [n](const int i) { return static_cast<float>(i) / n * 360; };
        for (int i = 0; i < n; ++i)
        {
            const int v = AddCapPoint(s, angle(i), -0.5f);
            if (i > 0) s->AddTriangle(v, 0, v - 1);
        }
        for (int i = 0; i < n; ++i)
        {
            const int v = AddCapPoint(s, angle(i), 0.5f);
            if (i > 0) s->AddTriangle(v, v - 1, n);
        }
        // The side goes once round from its seam and back to it, where the texture's two
        // edges meet on a pair of points each.
        const Around around(n);
        for (int i = 0; i <= n; ++i)
        {
            const float a = around.Angle(i);
            const Vec3 normal(Math::Cos(a), 0, Math::Sin(a));
            AddPoint(s, Ring(a, 0.5f), normal, around.U(i), 0);
            const int b = AddPoint(s, Ring(a, -0.5f), normal, around.U(i), 1);
            if (i == 0) continue;
            s->AddTriangle(b, b - 2, b - 1);
            s->AddTriangle(b - 3, b - 1, b - 2);
        }
        s->Update(false);
        s->Lock();
        model->FinishPrimitive();
        return model;
    }

    Model* Model::Sphere(const int segments, Entity* parent)
    {
        // Past two segments each of the 2n slices has 4n - 2 vertices and 2n - 2 triangles.
        const int64_t slices = 2 * int64_t{segments};
        if (segments < 2 || (segments > 2 && !Surface::Countable(slices, 2 * slices - 2, 3 * (slices - 2))))
            return nullptr;
        Model* const model = Create(parent);
        if (!model) return nullptr;
        Surface* const s = model->AddSurface();
        const int n = segments;
        const float step = 360.0f / (2 * n);
        const float du = 1.0f / (2 * n), dv = 1.0f / n;
        const Vec3 top(0, 0.5f, 0), bottom(0, -0.5f, 0);
        float u = 1, lambda = 90;
        if (n == 2)
        {
            for (int i = 0; i < 4; ++i)
            {
                const Vec3 c = SpherePoint(90, lambda);
                lambda += step;
                if (lambda >= 360) lambda -= 360;
                const Vec3 d = SpherePoint(90, lambda);
                SpherePatch(s, {top, bottom, c, d}, {Vec2(u - du / 2, 0), Vec2(u - du / 2, 1), Vec2(u, 0.5f),
                            Vec2(u - du, 0.5f)}, {0, 2, 3, 3, 2, 1});
                u -= du;
            }
        }
        else
        {
            for (int slice = 0; slice < 2 * n; ++slice)
            {
                const Vec3 p1 = SpherePoint(step, lambda);
                lambda += step;
                const Vec3 p3 = SpherePoint(step, lambda);
                // The poles, then each ring point with its mirror below the equator.
                SpherePatch(s, {top, bottom, p1, Mirror(p1), p3, Mirror(p3)},
                            {Vec2(u - du / 2, 0), Vec2(u - du / 2, 1), Vec2(u, dv), Vec2(u, 1 - dv), Vec2(u - du, dv),
                             Vec2(u - du, 1 - dv)},
                            {0, 2, 4, 5, 3, 1});
                u -= du;
            }
            u = 1;
            lambda = 90;
            for (int slice = 0; slice < 2 * n; ++slice)
            {
                float v = dv;
                for (int r = 1; r <= n - 2; ++r)
                {
                    SpherePatch(s,
                                {SpherePoint(r * step, lambda), SpherePoint((r + 1) * step, lambda),
                                 SpherePoint(r * step, lambda + step), SpherePoint((r + 1) * step, lambda + step)},
                                {Vec2(u, v), Vec2(u, v + dv), Vec2(u - du, v), Vec2(u - du, v + dv)},
                                {2, 0, 1, 3, 2, 1});
                    v += dv;
                }
                u -= du;
                lambda += step;
            }
        }
        for (int i = 0; i < s->CountVertices(); ++i) s->SetVertexNormal(i, s->GetVertexPosition(i).Normalize());
        s->UpdateTangentsAndBinormals();
        s->Lock();
        s->aabb.min = Vec3(-0.5f, -0.5f, -0.5f);
        s->aabb.max = Vec3(0.5f, 0.5f, 0.5f);
        s->aabb.Update();
        model->FinishPrimitive();
        return model;
    }
}
