/*
 * Simulates and draws a fixed pool of particles as one surface, with four vertices for each
 * particle. Most timing and shape setters end in Reset, which sizes the pool, shuffles which quad
 * each particle fills and staggers starting ages by release group. Draw runs Update first, which
 * steps the particles, keeps the alive flags and count, and grows the box around live ones. Once
 * updated is set, UpdateAABB and UpdateMatrix leave the global box to that path. CopyTo hands the
 * target the settings and then a rebuilt pool.
 */
#include "Particles/Emitter.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <utility>

#include "Entities/Camera.h"
#include "Foundation/System.h"
#include "Geometry/Surface.h"
#include "Graphics/Batch.h"
#include "Graphics/GraphicsDriver.h"
#include "Graphics/Material.h"
#include "Graphics/VertexArray.h"
#include "Math/Mat4.h"
#include "Math/Math.h"
#include "World/World.h"

namespace Veltrane
{
    // Create loads this path, and when loading yields null the new emitter gets no material from
    // it.
    const char* const Emitter::DefaultMaterialPath = "Materials/Effects/default.mat";

    namespace
    {
        // One axis of a box grown by the interval of the half-size around p.
        void Widen(float& low, float& high, const float p, const float half)
        {
            // Example: low 2, high 5, p 6 and half 1 leave low at 2 and raise high to 7.
            low = Math::Min(low, p - half);
            high = Math::Max(high, p + half);
        }
    }

    Emitter::Emitter()
    {
        classid = EmitterClass;
        renderable = true;
        renderableentitycount = 1;
        if (world)
        {
            // Pushed to the front so the stored iterator is begin(). std::list iterators stay
            // valid while other emitters join or leave, so the destructor or LeaveWorld can erase
            // this one directly.
            world->emitters.push_front(this);
            worldlistposition = world->emitters.begin();
        }
    }

    Emitter::~Emitter()
    {
        if (world) world->emitters.erase(worldlistposition);
        if (surface) surface->Release();
        surface = nullptr;
    }

    void Emitter::LeaveWorld()
    {
        if (world) world->emitters.erase(worldlistposition);
        Entity::LeaveWorld();
    }

    bool Emitter::CountInRange(const int count)
    {
        if (count >= 0 && count <= MaxParticleCount) return true;
        System::Print("Error: Particle count " + std::to_string(count) + " is out of range.");
        return false;
    }

    float Emitter::SpreadInterval(const int quantity, const int duration, const int count)
    {
        // The product in double: a quantity times a duration overflows an int.
        return static_cast<float>(static_cast<double>(quantity) * duration) / static_cast<float>(count);
    }

    Emitter* Emitter::Create(const int count, Entity* parent)
    {
        if (!CountInRange(count)) return nullptr;
        Emitter* const emitter = new Emitter;
        emitter->SetParent(parent, true);
        // Without a graphics driver the surface stays null, and Update and Draw then return at
        // once.
        if (emitter->graphicsdriver) emitter->surface = emitter->graphicsdriver->CreateSurface();
        emitter->particlecount = count;
        // This matches SpreadInterval for the default release quantity of 1: 3000 ms over 10
        // particles gives 300 ms.
        emitter->interval = static_cast<float>(emitter->duration) / static_cast<float>(count);
        if (Material* const material = Material::Load(DefaultMaterialPath, 0))
        {
            emitter->SetMaterial(material, false);
            material->Release();
        }
        // Default alpha curve: 0 at time 0, rising to 1 by 1/6, held until 2/3, and back to 0 at
        // 1.
        emitter->AddAlphaControlPoint(0, 0);
        emitter->AddAlphaControlPoint(1.0f / 6.0f, 1);
        emitter->AddAlphaControlPoint(2.0f / 3.0f, 1);
        emitter->AddAlphaControlPoint(1, 0);
        // Reset comes last, once surface, count and interval are set, so the first pool's ages and
        // quads come from them.
        emitter->Reset();
        return emitter;
    }

    bool Emitter::Releases() const { return releasequantity > 0 && duration > 0; }

    // Settings

    void Emitter::SetEmissionShape(const int shape)
    {
        emissionshape = shape;
        // Shape, volume, velocity, acceleration, release, interval, count and duration setters all
        // restart the pool this way. The rotation, scale, facing, animation, view and colour
        // setters do not.
        Reset();
    }

    int Emitter::GetEmissionShape() { return emissionshape; }

    void Emitter::SetEmissionVolume(const float x, const float y, const float z)
    {
        emissionvolume = Vec3(x, y, z);
        Reset();
    }

    void Emitter::SetEmissionVolume(const Vec3& volume) { SetEmissionVolume(volume.x, volume.y, volume.z); }

    Vec3 Emitter::GetEmissionVolume() { return emissionvolume; }

    void Emitter::SetVelocity(const float x, const float y, const float z, const int index)
    {
        if (index != 0 && index != 1) return;
        velocity[index] = Vec3(x, y, z);
        Reset();
    }

    Vec3 Emitter::GetVelocity(const int index) { return index == 0 || index == 1 ? velocity[index] : Vec3(); }

    void Emitter::SetAcceleration(const float x, const float y, const float z)
    {
        acceleration = Vec3(x, y, z);
        Reset();
    }

    Vec3 Emitter::GetAcceleration() { return acceleration; }

    void Emitter::SetRotationSpeed(const float speed) { rotationspeed = speed; }

    float Emitter::GetRotationSpeed() { return rotationspeed; }

    void Emitter::SetRotationByVelocityMode(const bool mode) { rotationbyvelocity = mode; }

    bool Emitter::GetRotationByVelocityMode() { return rotationbyvelocity; }

    void Emitter::SetReleaseQuantity(const int quantity)
    {
        // The interval is recomputed from the new quantity before the quantity is stored. Example:
        // quantity 5, duration 3000 and 10 particles give 1500 ms, so two groups of five start
        // 1500 ms apart. A quantity of 0 makes Releases false.
        interval = SpreadInterval(quantity, duration, particlecount);
        releasequantity = quantity;
        Reset();
    }

    int Emitter::GetReleaseQuantity() { return releasequantity; }

    void Emitter::SetInterval(const float milliseconds)
    {
        // This value holds only until the next quantity, count or duration change, each of which
        // recomputes the interval.
        interval = milliseconds;
        Reset();
    }

    float Emitter::GetInterval() { return interval; }

    void Emitter::SetLoopMode(const bool mode)
    {
        loop = mode;
        if (mode) Reset();
    }

    bool Emitter::GetLoopMode() { return loop; }

    void Emitter::SetParticleCount(const int count)
    {
        if (!CountInRange(count)) return;
        interval = SpreadInterval(releasequantity, duration, count);
        particlecount = count;
        Reset();
    }

    int Emitter::GetParticleCount() { return particlecount; }

    void Emitter::SetDuration(const int milliseconds)
    {
        interval = SpreadInterval(releasequantity, milliseconds, particlecount);
        duration = milliseconds;
        Reset();
    }

    int Emitter::GetDuration() { return duration; }

    void Emitter::Pause() { paused = true; }

    void Emitter::Play() { paused = false; }

    bool Emitter::GetPaused() { return paused; }

    void Emitter::SetMaxScale(const float scale) { maxscale = scale; }

    float Emitter::GetMaxScale() { return maxscale; }

    void Emitter::SetFacingDirection(const float x, const float y, const float z)
    {
        facingdirection = Vec3(x, y, z).Normalize();
    }

    Vec3 Emitter::GetFacingDirection() { return facingdirection; }

    void Emitter::SetAnimationRows(const int rows) { animationrows = rows; }

    int Emitter::GetAnimationRows() { return animationrows; }

    void Emitter::SetAnimationColumns(const int columns) { animationcolumns = columns; }

    int Emitter::GetAnimationColumns() { return animationcolumns; }

    void Emitter::SetAnimationCycles(const int cycles) { animationcycles = cycles; }

    int Emitter::GetAnimationCycles() { return animationcycles; }

    void Emitter::SetViewMode(const int mode) { viewmode = mode; }

    int Emitter::GetViewMode() { return viewmode; }

    // Colours

    void Emitter::SetParticleColor(const float r, const float g, const float b, const float a, const int index)
    {
        if (index != 0 && index != 1) return;
        // Components are scaled to 0..255 for RGBToHSV, while alpha stays as given. Example: 1,
        // 0.5, 0 becomes 255, 127.5, 0, which gives hue 30, saturation 1 and value 255.
        const Vec3 hsv = RGBToHSV(static_cast<float>(255.0 * r), static_cast<float>(255.0 * g),
                                  static_cast<float>(255.0 * b));
        hsvcolor[index] = Vec4(hsv, a);
        color[index] = Vec4(r, g, b, a);
    }

    Vec4 Emitter::GetParticleColor(const int index) { return index == 0 || index == 1 ? color[index] : Vec4(); }

    Vec3 Emitter::RGBToHSV(const float r, const float g, const float b)
    {
        float d, h, v;
        // The largest component picks the branch. Ties fall through, so r = g > b takes the green
        // branch and three equal components take the blue one.
        if (r > g && r > b)
        {
            d = r - Math::Min(g, b);
            h = (g - b) / d;
            // Wraps the hue into 0..6. For example, h of -1, from g below b, becomes 5, which is
            // 300 degrees after the factor of 60 below.
            h = static_cast<float>(h - 6 * std::floor(h / 6));
            v = r;
        }
        else if (g > b)
        {
            d = g - Math::Min(r, b);
            h = (b - r) / d + 2;
            v = g;
        }
        else
        {
            d = b - Math::Min(r, g);
            h = (r - g) / d + 4;
            v = b;
        }
        // Greys and black return here, before d / v, so a v of 0 is never divided by. The hue
        // worked out from d of 0 above is thrown away.
        if (d == 0) return Vec3(0, 0, v);
        // Hue is in degrees from 0 up to 360, saturation is 0..1, and value stays on the 0..255
        // scale it came in.
        return Vec3(60 * h, d / v, v);
    }

    // Curves

    float Emitter::CurveAt(const std::vector<Vec2>& points, const float time)
    {
        // An empty curve reads 1.
        if (points.empty()) return 1;
        for (size_t n = 0; n < points.size(); ++n)
        {
            const Vec2& point = points[n];
            // Scans in stored order for the first point later than time. A time equal to a point's
            // own moves on to the next segment with a lerp fraction of 0. A NaN time passes every
            // point and reads the last value.
            if (!(point.x > time)) continue;
            if (n == 0) return point.y;
            const Vec2& previous = points[n - 1];
            // Example with the default alpha curve: time 5/6 lies between (2/3, 1) and (1, 0), so
            // the fraction is (5/6 - 2/3) / (1/3) = 0.5 and alpha is 0.5.
            return Math::Lerp(previous.y, point.y, (time - previous.x) / (point.x - previous.x));
        }
        return points.back().y;
    }

    float Emitter::PointAt(const std::vector<Vec2>& points, const int index, const bool value)
    {
        if (index < 0 || index >= static_cast<int>(points.size())) return 0;
        return value ? points[index].y : points[index].x;
    }

    float Emitter::GetAlphaControlPointTime(const int index) { return PointAt(alphapoints, index, false); }

    float Emitter::GetScaleControlPointTime(const int index) { return PointAt(scalepoints, index, false); }

    float Emitter::GetAlphaControlPointValue(const int index) { return PointAt(alphapoints, index, true); }

    float Emitter::GetScaleControlPointValue(const int index) { return PointAt(scalepoints, index, true); }

    int Emitter::CountAlphaControlPoints() { return static_cast<int>(alphapoints.size()); }

    int Emitter::CountScaleControlPoints() { return static_cast<int>(scalepoints.size()); }

    void Emitter::ClearAlphaControlPoints() { alphapoints.clear(); }

    void Emitter::ClearScaleControlPoints() { scalepoints.clear(); }

    void Emitter::AddAlphaControlPoint(const float time, const float value) { alphapoints.emplace_back(time, value); }

    float Emitter::GetAlphaAtTime(const float time) { return CurveAt(alphapoints, time); }

    void Emitter::AddScaleControlPoint(const float time, const float value) { scalepoints.emplace_back(time, value); }

    float Emitter::GetScaleAtTime(const float time) { return CurveAt(scalepoints, time); }

    // The pool

    void Emitter::BuildQuad(const int quad)
    {
        static const float corners[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
        for (const auto& uv : corners) surface->AddVertex(0, 0, 0, 0, 0, 0, uv[0], uv[1], 0, 0, 1, 1, 1, 0.5f);
        // Quad n owns vertices 4n to 4n + 3 only because Reset builds quads 0, 1, 2 in turn on a
        // cleared surface. For example, quad 2 gives triangles 8, 9, 10 and 10, 11, 8.
        const int first = 4 * quad;
        surface->AddTriangle(first, first + 1, first + 2);
        surface->AddTriangle(first + 2, first + 3, first);
    }

    void Emitter::Reset()
    {
        // Cleared first so the quads built below index from vertex 0.
        if (surface) surface->Clear();
        // Existing particles keep their contents and new ones start from Particle(), though the
        // loop below resets each one anyway.
        particles.resize(particlecount, Particle());
        aliveflags.assign(particlecount, false);
        alivecount = 0;
        // Drawing order independent of release order.
        std::vector<int> order(particlecount);
        std::iota(order.begin(), order.end(), 0);
        // Fisher-Yates shuffle: each slot from the end swaps with a random slot at or before it.
        for (int n = particlecount - 1; n > 0; --n) std::swap(order[n], order[std::rand() % (n + 1)]);
        const bool releases = Releases();
        for (int n = 0; n < particlecount; ++n)
        {
            // Particle order[n] draws into quad n, while the quads are still built in plain order,
            // so only the pairing is shuffled.
            particles[order[n]].quadindex = n;
            Particle& particle = particles[n];
            particle.emitter = this;
            // The groups of one release start one interval apart.
            const float group = static_cast<float>(n) / static_cast<float>(releases ? releasequantity : 1);
            // Example: quantity 3 and interval 100 give age 0 to particles 0 to 2, -100 to 3 to 5,
            // and -200 to 6 to 8. Without releases every age starts at 0.
            particle.age = releases ? static_cast<float>(-std::floor(static_cast<double>(group)) * interval) : 0;
            particle.Reset();
            if (!surface) continue;
            BuildQuad(n);
        }
        if (surface && surface->arrays[Surface::Position]) surface->arrays[Surface::Position]->dynamic = true;
    }

    inline void Emitter::Enclose(const Vec3& point, const float half)
    {
        Widen(aabb.min.x, aabb.max.x, point.x, half);
        Widen(aabb.min.y, aabb.max.y, point.y, half);
        Widen(aabb.min.z, aabb.max.z, point.z, half);
    }

    void Emitter::PlaceBox()
    {
        aabb.Update();
        InvalidateRecursiveAABB();
        UpdateOctreeNode(false);
    }

    void Emitter::Update()
    {
        if (!surface) return;
        // From here on, UpdateAABB leaves the global box to this method and UpdateMatrix widens
        // it.
        updated = true;
        // The emitter's own place stays inside its box, so that an emitter whose
        // particles all wait or lie far away is still seen and drawn.
        aabb.min = aabb.max = GetPosition(true);
        // A paused emitter with nothing alive rebuilds its pool every step, while one paused with
        // particles alive still steps them like a running one.
        if (paused && alivecount == 0) Reset();
        else if (Releases())
        {
            const float life = static_cast<float>(duration);
            for (int n = 0; n < particlecount; ++n)
            {
                Particle& particle = particles[n];
                particle.Update();
                const float age = particle.age;
                // A particle is alive only strictly between 0 and the duration. An age equal to
                // the duration matches neither test, so that particle's flag keeps its last value
                // for the step.
                if (age > 0 && age < life)
                {
                    if (!aliveflags[n])
                    {
                        aliveflags[n] = true;
                        ++alivecount;
                    }
                    // Only finite positions and sizes widen the box, so one bad particle cannot
                    // spread NaN or infinity into it. The size serves as the half-extent.
                    if (Math::Finite(particle.position) && std::isfinite(particle.size)) Enclose(particle.position, particle.size);
                }
                else if ((age <= 0 || age > life) && aliveflags[n])
                {
                    aliveflags[n] = false;
                    --alivecount;
                }
            }
        }
        PlaceBox();
    }

    // Placement

    void Emitter::FollowEmitter()
    {
        for (Particle& particle : particles) particle.SetPosition();
    }

    void Emitter::SetPosition(const float x, const float y, const float z, const bool global)
    {
        Entity::SetPosition(x, y, z, global);
        FollowEmitter();
    }

    void Emitter::UpdateMatrix()
    {
        Entity::UpdateMatrix();
        FollowEmitter();
        // Before the first step the entity's own box stands; after it, the box is widened to keep
        // the emitter's new place inside.
        if (!updated) return;
        Enclose(GetPosition(true), 0);
        PlaceBox();
    }

    void Emitter::UpdateAABB(const int flags)
    {
        // Example: with updated set, flags holding only GlobalAABB leave rest at 0, and the entity
        // update is skipped.
        const int rest = updated ? flags & ~GlobalAABB : flags;
        if (rest) Entity::UpdateAABB(rest);
    }

    void Emitter::SetMaterial(Material* m, const bool recursive)
    {
        if (surface) surface->SetMaterial(m);
        Entity::SetMaterial(m, recursive);
    }

    // Drawing

    void Emitter::Draw(Camera* camera, const bool drawkids, const bool kidsflag)
    {
        if (!surface) return;
        // Each draw is one step, so two cameras drawing the emitter in one frame step it twice.
        Update();
        // Sorted materials queue the whole surface once, at the camera's distance to the emitter's
        // own place rather than to any particle. They skip the camera-facing pass and the direct
        // draw below.
        if (!kidsflag && material && material->GetSortMode())
        {
            SortedObject entry;
            entry.entity = this;
            entry.surface = surface;
            entry.distance = (camera->GetPosition(true) - GetPosition(true)).Length();
            camera->sortedobjects.push_back(entry);
            Entity::Draw(camera, drawkids, kidsflag);
            return;
        }
        for (Particle& particle : particles) particle.FaceCamera(camera);
        // The vertices already hold world positions.
        if (surface->batch) surface->batch->DrawInstance(camera, Mat4(), Vec4(1, 1, 1, 1), this);
        if (!kidsflag) Entity::Draw(camera, drawkids, kidsflag);
    }

    // Copies

    void Emitter::CopyTo(Entity* entity, const int mode)
    {
        Emitter* const target = dynamic_cast<Emitter*>(entity);
        // A target that is not an emitter gets only the entity part.
        if (!target) return Entity::CopyTo(entity, mode);
        target->particlecount = particlecount;
        // The copied particles still point at this emitter until the Reset below points each one
        // at the target.
        target->particles = particles;
        target->aliveflags = aliveflags;
        target->duration = duration;
        target->emissionshape = emissionshape;
        target->color[0] = color[0];
        target->color[1] = color[1];
        // The new copy is made before the target's old surface is released. Without a source
        // surface, the target keeps its own.
        if (surface)
        {
            Surface* const copy = surface->Copy();
            if (target->surface) target->surface->Release();
            target->surface = copy;
        }
        target->velocity[0] = velocity[0];
        target->velocity[1] = velocity[1];
        target->acceleration = acceleration;
        target->rotationspeed = rotationspeed;
        target->rotationbyvelocity = rotationbyvelocity;
        target->releasequantity = releasequantity;
        target->interval = interval;
        target->loop = loop;
        target->paused = paused;
        target->maxscale = maxscale;
        target->alphapoints = alphapoints;
        target->scalepoints = scalepoints;
        target->hsvcolor[0] = hsvcolor[0];
        target->hsvcolor[1] = hsvcolor[1];
        target->viewmode = viewmode;
        target->emissionvolume = emissionvolume;
        target->facingdirection = facingdirection;
        target->animationrows = animationrows;
        target->animationcolumns = animationcolumns;
        target->animationcycles = animationcycles;
        Entity::CopyTo(target, mode);
        // After the entity part: the fresh pool starts at the copy's own place.
        target->Reset();
    }

    // Both build the new emitter with this pool's count, and only the last argument to Duplicate
    // differs.
    Entity* Emitter::Copy(const bool recursive) { return Duplicate(Create(particlecount, nullptr), recursive, 1); }

    Entity* Emitter::Instance(const bool recursive) { return Duplicate(Create(particlecount, nullptr), recursive, 0); }

    int Emitter::GetClass() { return EmitterClass; }

    std::string Emitter::GetClassName() { return "Emitter"; }
}
