#pragma once

#include <list>
#include <string>

#include "Foundation/Object.h"
#include "Math/Vec2.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Channel;
    class Entity;
    class Sound;
    class SoundDriver;

    // A virtual voice: a sound with its settings and a play state. It borrows one of
    // the driver's channels only while it plays and can be heard, so a game may keep
    // any number of sources.
    class Source : public Object
    {
    public:
        static const int Stopped = 0;
        static const int Playing = 1;
        static const int Paused = 2;

        // Not owned; cleared when the driver goes first.
        SoundDriver* driver = nullptr;
        float volume = 1.0f;
        float pitch = 1.0f;
        // Beyond this distance from the listener the source is not heard; 0 or less
        // plays it at the listener, unattenuated.
        float range = 0.0f;
        bool loopmode = false;
        Vec3 position;
        Vec3 direction;
        Sound* sound = nullptr;
        int state = Stopped;
        std::list<Source*>::iterator link;
        // Borrowed from the driver; null when the source holds none.
        Channel* channel = nullptr;
        // The playing position kept while paused, in seconds.
        float time = 0.0f;
        Vec2 coneangles;
        // The entity that emitted the source; null for every other source.
        Entity* entity = nullptr;
        // Set for sources nobody else holds (emitted by an entity, or made by a sound's
        // Play): the driver releases them once their sound has ended.
        bool ownedbydriver = false;
        // Sounds play in real time, heard or not: while it plays without a channel, the
        // source's sound stood at `played` seconds when the wall clock read `playedat`
        // milliseconds.
        float played = 0.0f;
        int playedat = 0;

        explicit Source(SoundDriver* driver);
        ~Source() override;

        // A new source of the current sound driver; null only without one.
        static Source* Create();

        virtual void SetTime(const float seconds);
        virtual float GetTime();
        virtual void Play();
        virtual void Cue();
        virtual void Pause();
        virtual void Resume();
        virtual void Stop();
        virtual void SetDirection(const Vec3& direction);
        virtual void SetConeAngles(const float inner, const float outer);
        virtual void SetSound(Sound* sound);
        virtual int GetState();
        virtual void SetVolume(const float volume);
        virtual void SetPitch(const float pitch);
        virtual void SetVelocity(const float velocity);
        virtual void SetRange(const float range);
        virtual void SetLoopMode(const bool loop);
        virtual void SetPosition(const Vec3& position);
        virtual float GetPitch();

        std::string GetClassName() override;

        // Beyond its range from the driver's reference point.
        bool OutOfRange() const;
        // Gives the channel back to the pool, which stops it; the state stays, and a
        // playing source goes on from where its channel was.
        void GiveBackChannel();
        // Hands the source to a channel it was just granted and starts its sound at `at`
        // seconds; one that does not loop and has got to its end is not started again.
        void StartChannel(const float at);
        // Where the sound has got to: from `seconds` on, now.
        void PlayFrom(const float seconds);
        // Where the sound has got to now, heard or not: within its length, a loop
        // counted from its last start.
        float Reached() const;
        // A sound that does not loop and has played to its end, heard or not.
        bool PlayedOut() const;
        // Leaves the list of the entity that emitted it, which it then forgets.
        void LeaveEntity();

    private:
        // Where the sound stands now, in seconds, as its state says.
        float Offset();
        // Stops a playing sound that has got to its end.
        void Settle();
    };
}
