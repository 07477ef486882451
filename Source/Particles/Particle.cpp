/*
 * Moves one pooled particle of an emitter and writes its billboard into the emitter's surface.
 * Update saves the last position and restarts a looping particle that has passed the duration.
 * While the particle is alive, Update integrates a 1/60 s step, blends colour and rotation by the
 * life fraction, and then ages it by 1000/60 ms. FaceCamera turns a quad by the emitter's view
 * mode and writes it at vertices 4 * quadindex onward. WriteSheet then fills two texture
 * coordinate sets with the current and next sprite-sheet cells.
 */
#include "Particles/Particle.h"

#include <climits>
#include <cmath>

#include "Entities/Camera.h"
#include "Geometry/Surface.h"
#include "Graphics/Material.h"
#include "Math/Mat4.h"
#include "Math/Math.h"
#include "Math/Transform.h"
#include "Particles/Emitter.h"

namespace Veltrane
{
    namespace
    {
        // One fixed step, in milliseconds.
        constexpr double Step = 1000.0 / 60.0;

        // The sum is formed in double and narrowed once, so each call adds about 16.67 ms.
        float Advance(const float value) { return static_cast<float>(static_cast<double>(value) + Step); }

        // Truncation that saturates, so that a huge sheet cannot overflow an int.
        int Whole(const double x)
        {
            // NaN fails both comparisons and gives 0; -3e10 gives INT_MIN and 3e10 gives INT_MAX.
            if (!(x > INT_MIN)) return x < 0 ? INT_MIN : 0;
            if (!(x < INT_MAX)) return INT_MAX;
            return static_cast<int>(x);
        }

        // A sheet count below 1 counts as one cell.
        double Cells(const int count) { return count < 1 ? 1.0 : count; }


        void Assign(Vec3& target, const Vec3& v)
        {
            target.x = v.x;
            target.y = v.y;
            target.z = v.z;
        }

        // The texture coordinates of corner k of cell (column, row).
        Vec2 CellCorner(const int k, const int column, const int row, const double columns, const double rows)
        {
            // Corners 0 and 1 take the far u edge and corners 1 and 2 the far v edge. With 4
            // columns and 2 rows, corner 1 of cell (1, 0) is (0.5, 0.5).
            const float u = static_cast<float>(column / columns + (k < 2 ? 1 / columns : 0));
            const float v = static_cast<float>(row / rows + (k == 1 || k == 2 ? 1 / rows : 0));
            return Vec2(u, v);
        }
    }

    // An age of exactly 0 still counts as waiting, and an age equal to the duration counts as
    // dead.
    inline bool Particle::Alive() const { return age > 0 && age < static_cast<float>(emitter->duration); }

    inline float Particle::LifeFraction() const
    {
        // A duration of 0 or below yields fraction 0 rather than a division by zero.
        return emitter->duration > 0 ? age / static_cast<float>(emitter->duration) : 0;
    }

    float Particle::ScaleNow() const
    {
        return static_cast<float>(static_cast<double>(emitter->GetScaleAtTime(LifeFraction())) / 10.0);
    }

    void Particle::Reset()
    {
        // Each axis gets a uniform draw within half the spread either way, so base (0, 5, 0) with
        // spread (2, 0, 0) gives an x between -1 and 1.
        const Vec3& spread = emitter->velocity[1];
        velocity = emitter->velocity[0];
        velocity.x += Math::Rnd(static_cast<float>(-0.5 * spread.x), static_cast<float>(0.5 * spread.x));
        velocity.y += Math::Rnd(static_cast<float>(-0.5 * spread.y), static_cast<float>(0.5 * spread.y));
        velocity.z += Math::Rnd(static_cast<float>(-0.5 * spread.z), static_cast<float>(0.5 * spread.z));
        color = emitter->hsvcolor[0];
        SetSpawnPosition();
        position = spawnposition;
        previousposition = position;
        // Only a particle that has already run is pushed back; a waiting one keeps its delay.
        if (age > 0)
        {
            // Back by one release cycle; the rest of it is waited out.
            const float cycle = emitter->interval * static_cast<float>(emitter->particlecount) /
                                static_cast<float>(emitter->releasequantity);
            // With interval 100, 50 particles, 5 per release and duration 500, the cycle is 1000
            // and the age becomes -500, so the particle waits 30 updates. Paused time delays it
            // further.
            age = static_cast<float>(emitter->duration) - cycle - pausedtime;
            // A cycle shorter than the duration would leave a positive age, so the age is cut to
            // 0.
            if (age > 0) age = 0;
            pausedtime = 0;
        }
        // Alpha and size are read at the new age, whose fraction is 0 or below.
        color.w = emitter->GetAlphaAtTime(LifeFraction());
        size = ScaleNow();
        if (!emitter->rotationbyvelocity) rotation = 0;
        // The spread is applied in the emitter's own axes before the velocity is turned into world
        // space.
        velocity = Transform::Vector(velocity, emitter, nullptr);
    }

    Vec3 Particle::SpawnOffset() const
    {
        const Vec3& v = emitter->emissionvolume;
        // A zero volume spawns the particle at the emitter's origin and draws no random numbers.
        if (v == Vec3(0, 0, 0)) return Vec3();
        switch (emitter->emissionshape)
        {
        case 0:
        {
            const float x = Math::Rnd(-v.x, v.x);
            const float y = Math::Rnd(-v.y, v.y);
            const float z = Math::Rnd(-v.z, v.z);
            return Vec3(x, y, z);
        }
        case 1:
        {
            // Two angles drawn in 0..360 put the point on the surface of an ellipsoid whose radii
            // are the volume.
            const float a = Math::Rnd(0, 360);
            const float b = Math::Rnd(0, 360);
            return Vec3(v.x * Math::Cos(a) * Math::Cos(b), v.y * Math::Cos(a) * Math::Sin(b), v.z * Math::Sin(a));
        }
        case 2:
        {
            // Scaling by the cosine of a fills the ellipse in x and z rather than only its rim, at
            // any height within plus or minus v.y.
            const float a = Math::Rnd(0, 360);
            const float b = Math::Rnd(0, 360);
            const float y = Math::Rnd(-v.y, v.y);
            return Vec3(v.x * Math::Cos(a) * Math::Cos(b), y, v.z * Math::Cos(a) * Math::Sin(b));
        }
        case 3:
        {
            // This draw is discarded, so the shape still takes three draws; the points lie on the
            // elliptical rim.
            Math::Rnd(0, 360);
            const float b = Math::Rnd(0, 360);
            const float y = Math::Rnd(-v.y, v.y);
            return Vec3(v.x * Math::Sin(b), y, v.z * Math::Cos(b));
        }
        case 4:
        {
            const float a = Math::Rnd(0, 360);
            const float b = Math::Rnd(0, 360);
            // Ring radius v.x and tube radius v.z; a = b = 0 gives (v.x + v.z, 0, 0).
            const float ring = v.x + v.z * Math::Cos(b);
            return Vec3(ring * Math::Cos(a), v.y * Math::Sin(b), ring * Math::Sin(a));
        }
        case 5:
        {
            // t = -1 with b = 90 gives (-v.x, -v.y, 0), on the widest slice of a cone opening
            // downward.
            const float t = Math::Rnd(-1, 0);
            const float b = Math::Rnd(0, 360);
            return Vec3(v.x * t * Math::Sin(b), v.y * t, v.z * t * Math::Cos(b));
        }
        default:
            return Vec3();
        }
    }

    void Particle::SetSpawnPosition()
    {
        spawnoffset = SpawnOffset();
        // The offset stays in emitter space so that SetPosition can place it again as the emitter
        // moves.
        spawnposition = Transform::Vector(spawnoffset, emitter, nullptr) + emitter->GetPosition(true);
    }

    void Particle::SetPosition()
    {
        if (age > 0) return;
        // The stored offset is reused, so following the emitter draws no new point.
        spawnposition = Transform::Vector(spawnoffset, emitter, nullptr) + emitter->GetPosition(true);
        position = spawnposition;
    }

    inline void Particle::BlendColor(const float t)
    {
        const Vec4& first = emitter->hsvcolor[0];
        const Vec4& last = emitter->hsvcolor[1];
        // The shorter way round the hue circle; exactly half way round goes up from the
        // first hue.
        const float d = last.x - first.x;
        // From hue 350 to hue 10, d is -340, so the lerp runs from 350 to 370; at t = 0.5 it gives
        // 360, which wraps to 0.
        float hue;
        if (Math::Abs(d) < 180)
            hue = Math::Lerp(first.x, last.x, t);
        else if (d < 0)
            hue = Math::Lerp(first.x, last.x + 360, t);
        else
            hue = Math::Lerp(first.x + 360, last.x, t);
        if (hue >= 360) hue = static_cast<float>(Math::Mod(hue, 360));
        color.x = hue;
        color.y = Math::Lerp(first.y, last.y, t);
        color.z = Math::Lerp(first.z, last.z, t);
        color.w = emitter->GetAlphaAtTime(t);
    }

    // Component by component: the hot loop of every emitter, kept free of temporaries.
    void Particle::Update()
    {
        // WriteQuad measures the particle's motion from this saved position.
        Assign(previousposition, position);
        // Only a looping emitter restarts a dead particle; otherwise the particle stays dead and
        // keeps ageing.
        if (age > static_cast<float>(emitter->duration) && emitter->loop) Reset();
        if (Alive())
        {
            const Vec3& a = emitter->acceleration;
            // Both rates are per second, and velocity changes before position, so a velocity of 6
            // moves the particle 0.1 per update.
            velocity.x += a.x / 60;
            velocity.y += a.y / 60;
            velocity.z += a.z / 60;
            position.x += velocity.x / 60;
            position.y += velocity.y / 60;
            position.z += velocity.z / 60;
            const float t = LifeFraction();
            BlendColor(t);
            if (!emitter->rotationbyvelocity)
                rotation = Math::Lerp(0, emitter->rotationspeed * static_cast<float>(emitter->duration) / 1000, t);
        }
        const bool paused = emitter->paused;
        // While paused, a running particle keeps ageing and counts that time; a waiting particle
        // stands still, so nothing new is released.
        if (paused && age > 0) pausedtime = Advance(pausedtime);
        if (!paused || age > 0) age = Advance(age);
    }

    Vec3 Particle::HSVToRGB(const float hue, const float saturation, const float value)
    {
        const float c = value * saturation;
        // Hue 90, saturation 1 and value 255 give c = 255, h = 1.5 and x = 127.5, so the result is
        // (0.5, 1, 0).
        const float h = hue / 60;
        const float x = c * (1 - Math::Abs(static_cast<float>(h - 2 * std::floor(h / 2) - 1)));
        Vec3 rgb;
        // A hue outside 0..360 matches no sector and leaves only the grey m.
        if (h >= 0 && h < 1) rgb = Vec3(c, x, 0);
        else if (h >= 1 && h < 2) rgb = Vec3(x, c, 0);
        else if (h >= 2 && h < 3) rgb = Vec3(0, c, x);
        else if (h >= 3 && h < 4) rgb = Vec3(0, x, c);
        else if (h >= 4 && h < 5) rgb = Vec3(x, 0, c);
        else if (h >= 5 && h < 6) rgb = Vec3(c, 0, x);
        const float m = value - c;
        return Vec3((rgb.x + m) / 255, (rgb.y + m) / 255, (rgb.z + m) / 255);
    }

    void Particle::FaceCamera(Camera* camera)
    {
        size = ScaleNow();
        // Corners sit at plus and minus these extents, so the quad spans twice them.
        const float width = size * emitter->scale.x * emitter->maxscale;
        const float height = size * emitter->scale.y * emitter->maxscale;
        const Vec3 eye = camera->GetPosition(true);
        Vec3 direction;
        switch (emitter->viewmode)
        {
        case 0: direction = (position - eye).Normalize(); break;
        // Mode 1 ignores the height difference so the quad stays upright; any unknown mode leaves
        // a zero direction.
        case 1: direction = (position - Vec3(eye.x, position.y, eye.z)).Normalize(); break;
        case 2: direction = emitter->facingdirection.Normalize(); break;
        default: break;
        }
        if (Alive() && Math::Finite(position))
        {
            WriteQuad(width, height, direction);
            return;
        }
        Surface* const surface = emitter->surface;
        // All four corners collapse onto the origin, giving a quad with no area.
        for (int k = 0; k < 4; ++k) surface->SetVertexPosition(4 * quadindex + k, 0, 0, 0);
    }

    void Particle::WriteQuad(const float width, const float height, const Vec3& direction)
    {
        Mat4 billboard;
        billboard.MakeDir(direction, 2);
        billboard.t = Vec4(position, 1);
        if (emitter->rotationbyvelocity)
        {
            // The last step's motion is taken into billboard space, so its angle in the quad plane
            // becomes the rotation.
            const Vec3 motion = Transform::Vector(position - previousposition, Mat4(), billboard).Normalize();
            rotation = Math::ATan2(motion.y, motion.x);
        }
        const float c = Math::Cos(rotation);
        const float s = Math::Sin(rotation);
        static const float signs[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        const Vec3 rgb = HSVToRGB(color.x, color.y, color.z);
        Surface* const surface = emitter->surface;
        for (int k = 0; k < 4; ++k)
        {
            const float x = signs[k][0] * width;
            const float y = signs[k][1] * height;
            // Each corner is rotated in the quad plane and then placed by the billboard.
            const Vec3 corner = Transform::Point(Vec3(x * c - y * s, x * s + y * c, 0), billboard, Mat4());
            surface->SetVertexPosition(4 * quadindex + k, corner);
            surface->SetVertexColor(4 * quadindex + k, rgb.x, rgb.y, rgb.z, color.w);
        }
        WriteSheet();
    }

    void Particle::WriteSheet()
    {
        Surface* const surface = emitter->surface;
        const int first = 4 * quadindex;
        const double rows = Cells(emitter->animationrows);
        const double columns = Cells(emitter->animationcolumns);
        if (rows == 1 && columns == 1)
        {
            static const float corners[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
            for (int k = 0; k < 4; ++k)
            {
                surface->SetVertexTexCoords(first + k, corners[k][0], corners[k][1], 0);
                surface->SetVertexTexCoords(first + k, corners[k][0], corners[k][1], 1);
            }
            return;
        }
        const double cycles = Cells(emitter->animationcycles);
        const double life = emitter->duration;
        // With 2 rows, 4 columns, 1 cycle, duration 800 and age 300, f is 0.375, which gives
        // column 3 of row 0.
        const double f = age * cycles / life;
        int column = Whole(Math::Mod(f * rows * columns, columns));
        int row = Whole(f * rows);
        for (int k = 0; k < 4; ++k) surface->SetVertexTexCoords(first + k, CellCorner(k, column, row, columns, rows), 0);
        // Here one cell lasts 100 ms, and next is 0.5.
        const double frame = life / (rows * columns * cycles);
        const double next = (age + frame) * cycles / life;
        Material* const material = surface->GetMaterial();
        if (material && material->GetShader(Material::SHADER_DEFAULT))
        {
            // The share of the current cell already shown, 0 at age 300, goes into each normal's
            // x.
            const float blend = static_cast<float>(Math::Mod(age, frame) / frame);
            for (int k = 0; k < 4; ++k) surface->SetVertexNormal(first + k, blend, 0, 0);
        }
        // The last cell of a single pass stays.
        if (!(column == columns - 1 && row == rows - 1 && cycles <= 1))
        {
            // In the example the next cell is column 0 of row 1, which goes into set 1.
            column = Whole(Math::Mod(column + 1, columns));
            row = Whole(next * rows);
        }
        for (int k = 0; k < 4; ++k) surface->SetVertexTexCoords(first + k, CellCorner(k, column, row, columns, rows), 1);
    }
}
