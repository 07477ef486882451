#pragma once

#include <list>
#include <string>
#include <vector>

#include "Entities/Entity.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"
#include "Particles/Particle.h"

namespace Veltrane
{
    class Camera;
    class Material;
    class Surface;

    // A pool of particles released in groups at a fixed interval, drawn as one surface
    // of camera-facing quads. It advances one fixed step of 1/60 s each time a camera
    // draws it (or a script calls Update), never by the clock: an emitter no camera
    // draws stands still.
    class Emitter : public Entity
    {
    public:
        // The largest pool: four vertices a particle stay well within what a surface
        // and the graphics library take.
        static constexpr int MaxParticleCount = 1048576;
        static const char* const DefaultMaterialPath;

        int particlecount = 0;
        std::vector<Particle> particles;
        std::vector<bool> aliveflags;
        int alivecount = 0;
        int duration = 3000;
        int emissionshape = 0;
        // Owned; null without a graphics driver, and then nothing is simulated or drawn.
        Surface* surface = nullptr;
        // The start velocity and its random spread, in the emitter's own space.
        Vec3 velocity[2] = {Vec3(0, 0.3f, 0), Vec3(0, 0, 0)};
        Vec3 acceleration;
        // Set by the first Update: from then on the global box is the particles'.
        bool updated = false;
        float rotationspeed = 0;
        bool rotationbyvelocity = false;
        int releasequantity = 1;
        float interval = 0;
        bool loop = true;
        bool paused = false;
        std::vector<Vec2> alphapoints;
        std::vector<Vec2> scalepoints;
        float maxscale = 1;
        // The two colours as the particles blend them, and as the caller gave them.
        Vec4 hsvcolor[2] = {Vec4(0, 0, 255, 1), Vec4(0, 0, 255, 1)};
        Vec4 color[2] = {Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1)};
        int viewmode = 0;
        Vec3 facingdirection = Vec3(0, -1, 0);
        int animationrows = 1;
        int animationcolumns = 1;
        int animationcycles = 1;
        Vec3 emissionvolume = Vec3(1, 1, 1);
        std::list<Emitter*>::iterator worldlistposition;

        Emitter();
        ~Emitter() override;

        // Null, with an error line, for a count below 0 or above MaxParticleCount.
        static Emitter* Create(const int count = 10, Entity* parent = nullptr);

        virtual void SetEmissionShape(const int shape);
        virtual int GetEmissionShape();
        virtual void SetEmissionVolume(const float x, const float y, const float z);
        virtual Vec3 GetEmissionVolume();
        // Slots other than 0 (the start velocity) and 1 (its spread) change nothing.
        virtual void SetVelocity(const float x, const float y, const float z, const int index = 0);
        virtual Vec3 GetVelocity(const int index = 0);
        virtual void SetAcceleration(const float x, const float y, const float z);
        virtual Vec3 GetAcceleration();
        virtual void SetRotationSpeed(const float speed);
        virtual float GetRotationSpeed();
        virtual void SetRotationByVelocityMode(const bool mode);
        virtual bool GetRotationByVelocityMode();
        virtual void SetReleaseQuantity(const int quantity);
        virtual int GetReleaseQuantity();
        virtual void SetInterval(const float milliseconds);
        virtual float GetInterval();
        virtual void SetLoopMode(const bool mode);
        virtual bool GetLoopMode();
        // A count out of range prints an error and keeps the pool.
        virtual void SetParticleCount(const int count);
        virtual int GetParticleCount();
        virtual void SetDuration(const int milliseconds);
        virtual int GetDuration();
        virtual void Pause();
        virtual void Play();
        virtual bool GetPaused();
        virtual void SetMaxScale(const float scale);
        virtual float GetMaxScale();
        // Points outside the curve read as 0.
        virtual float GetAlphaControlPointTime(const int index);
        virtual float GetScaleControlPointTime(const int index);
        virtual float GetAlphaControlPointValue(const int index);
        virtual float GetScaleControlPointValue(const int index);
        virtual int CountAlphaControlPoints();
        virtual int CountScaleControlPoints();
        virtual void ClearAlphaControlPoints();
        virtual void ClearScaleControlPoints();
        // Points are kept in the order added, never sorted.
        virtual void AddAlphaControlPoint(const float time, const float value);
        virtual float GetAlphaAtTime(const float time);
        virtual void AddScaleControlPoint(const float time, const float value);
        virtual float GetScaleAtTime(const float time);
        virtual void SetFacingDirection(const float x, const float y, const float z);
        virtual Vec3 GetFacingDirection();
        virtual void SetAnimationRows(const int rows);
        virtual int GetAnimationRows();
        virtual void SetAnimationColumns(const int columns);
        virtual int GetAnimationColumns();
        virtual void SetAnimationCycles(const int cycles);
        virtual int GetAnimationCycles();
        // Rebuilds the pool and the mesh; running particles are lost.
        virtual void Reset();
        // One fixed step of the whole pool.
        virtual void Update();
        virtual void SetEmissionVolume(const Vec3& volume);
        // Slots other than 0 (at birth) and 1 (at the end of life) change nothing.
        virtual void SetParticleColor(const float r, const float g, const float b, const float a, const int index);
        virtual Vec4 GetParticleColor(const int index);
        virtual void SetViewMode(const int mode);
        virtual int GetViewMode();

        // Hue, saturation and value of components on a 0..255 scale.
        static Vec3 RGBToHSV(const float r, const float g, const float b);

        // Whether particles can be released at all: no release schedule divides by a
        // quantity or a duration of 0 or below.
        bool Releases() const;

        int GetClass() override;
        std::string GetClassName() override;
        void SetPosition(const float x, const float y, const float z, const bool global = false) override;
        using Entity::SetPosition;
        void UpdateAABB(const int flags) override;
        Entity* Copy(const bool recursive = true) override;
        Entity* Instance(const bool recursive = true) override;
        void UpdateMatrix() override;
        void SetMaterial(Material* material, const bool recursive = false) override;
        void Draw(Camera* camera, const bool drawkids, const bool kidsflag) override;
        // Onto another emitter, its settings and a fresh pool at its own place.
        void CopyTo(Entity* target, const int mode) override;
        void LeaveWorld() override;

    private:
        static bool CountInRange(const int count);
        // The interval that spreads the releases of a whole pool over one life.
        static float SpreadInterval(const int quantity, const int duration, const int count);
        static float CurveAt(const std::vector<Vec2>& points, const float time);
        static float PointAt(const std::vector<Vec2>& points, const int index, const bool value);
        void BuildQuad(const int quad);
        void FollowEmitter();
        // Widens the box by the cube of the half-size around the point.
        void Enclose(const Vec3& point, const float half);
        void PlaceBox();
    };
}
