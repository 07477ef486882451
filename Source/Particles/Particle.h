#pragma once

#include "Foundation/Object.h"
#include "Math/Vec3.h"
#include "Math/Vec4.h"

namespace Veltrane
{
    class Camera;
    class Emitter;

    // One element of an emitter's pool, held by value: it is released from the
    // emission volume, flies one fixed step of 1/60 s per emitter update, blends its
    // colour through the hue circle and writes its own quad into the emitter's surface.
    // Waiting while its age is 0 or below, alive while the age lies between 0 and the
    // emitter's duration, dead after.
    class Particle final : public Object
    {
    public:
        // Writes vertices 4 * quadindex to 4 * quadindex + 3 of the emitter's surface.
        int quadindex = 0;
        // Not counted: the emitter owns its particles.
        Emitter* emitter = nullptr;
        float age = 0;
        Vec3 position;
        Vec3 spawnposition;
        // In the emitter's own space, so that a waiting particle follows its emitter.
        Vec3 spawnoffset;
        // World units per second, in world space once released.
        Vec3 velocity;
        Vec3 previousposition;
        float size = 0.1f;
        // Hue in degrees, saturation 0..1, value 0..255, alpha.
        Vec4 color;
        float rotation = 0;
        // Age gained while the emitter was paused; it delays the next release.
        float pausedtime = 0;

        // Releases the particle now.
        virtual void Reset();
        // Writes the quad turned towards the camera; a particle that is not alive
        // collapses its quad to a point.
        virtual void FaceCamera(Camera* camera);
        virtual void Update();
        // A waiting particle follows its emitter.
        virtual void SetPosition();
        virtual void SetSpawnPosition();

        // Red, green and blue in 0..1 of a colour whose value runs 0..255.
        static Vec3 HSVToRGB(const float hue, const float saturation, const float value);

    private:
        bool Alive() const;
        // The age as a fraction of the emitter's duration.
        float LifeFraction() const;
        float ScaleNow() const;
        Vec3 SpawnOffset() const;
        void BlendColor(const float t);
        void WriteQuad(const float width, const float height, const Vec3& direction);
        void WriteSheet();
    };
}
