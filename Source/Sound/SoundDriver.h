#pragma once

#include <list>
#include <vector>

#include "Foundation/Driver.h"
#include "Math/Vec3.h"

namespace Veltrane
{
    class Channel;
    class Listener;
    class Mat4;
    class Sound;
    class Source;

    // Plays any number of sources through a fixed pool of channels: once per world
    // update it gives channels to playing sources that lack one and takes them from
    // sources that ended or went out of range. Its asset cache holds the loaded sounds.
    class SoundDriver : public Driver
    {
    public:
        // The registration point of the sound back end: its Install() sets it, and the
        // first request for the current driver makes one through it. A driver made
        // through it is not made current.
        static SoundDriver* (*Backend)();

        // Every live source of the driver, newest first. Holds no reference.
        std::list<Source*> sources;
        // Empty until the first request, then GetMaxChannels() channels, owned.
        std::vector<Channel*> channels;
        int channelsinuse = 0;
        // Source ranges are measured from here: the position of the last listener to
        // move.
        Vec3 referencepoint;

        SoundDriver() = default;
        ~SoundDriver() override;

        // Makes the installed back end's driver current when there is none; without an
        // installed back end that is a fatal error.
        static SoundDriver* GetCurrent();
        // Suspends the old current driver and resumes the new one; neither is deleted.
        static void SetCurrent(SoundDriver* driver);

        virtual void Suspend();
        virtual void Resume();
        // A listener entity whose moves reach the driver.
        virtual Listener* CreateListener() = 0;
        virtual int GetMaxChannels() = 0;
        virtual Channel* CreateChannel() = 0;
        // A free channel of the pool, or null when all are in use.
        virtual Channel* RequestChannel();
        virtual Sound* CreateSound() = 0;
        virtual Source* CreateSource() = 0;
        // The voice management of one world update.
        virtual void Update();
        // Channels in use.
        virtual int CountChannels();
        // A listener moved: its matrix becomes the pose sound is heard from.
        virtual void SetListenerMatrix(const Mat4& matrix);

        // Takes the channels that play the sound away from their sources, which start
        // again from the beginning at the next update; the sound's samples may then be
        // replaced.
        void Interrupt(Sound* sound);
        // Stops the sources that play a sound of the other driver, which is going, and
        // takes the sound from them.
        void LetGoOf(SoundDriver* owner);

    protected:
        // Deletes the sources, the channels and the cached sounds: a back end calls it
        // while its library can still delete what they hold.
        void DeleteAll();

    private:
        void UpdateSource(Source* source);
    };
}
