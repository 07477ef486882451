#pragma once

#include "Foundation/Object.h"

namespace Veltrane
{
    class Sound;
    class SoundDriver;
    class Source;
    class Vec3;

    // One real voice of the sound library. A playing, audible source borrows it from
    // the driver's pool and gives it back; the back end's channel class does the
    // talking to the library.
    class Channel : public Object
    {
    public:
        bool free = true;
        SoundDriver* driver = nullptr;
        // The sound whose samples the channel was last given, with one reference, so
        // that no sound is deleted while the library still plays from it.
        Sound* sound = nullptr;

        ~Channel() override;

        // Stops the channel, takes the samples away and returns it to the pool.
        virtual void PutBack();
        // Hands the source's sound and settings to the library.
        virtual void Update(Source* source) = 0;
        // Starts the samples from their beginning.
        virtual void Play() = 0;
        // Stops the library's voice and keeps the channel.
        virtual void Stop() = 0;
        virtual bool IsPlaying() = 0;
        virtual float GetOffset() = 0;
        virtual void SetOffset(const float seconds) = 0;
        virtual void SetGain(const float gain) = 0;
        virtual void SetPitch(const float pitch) = 0;
        virtual float GetPitch() = 0;
        virtual void SetMaxDistance(const float distance) = 0;
        virtual void SetLooping(const bool loop) = 0;
        virtual void SetPosition(const Vec3& position) = 0;

    protected:
        void Hold(Sound* sound);
    };
}
