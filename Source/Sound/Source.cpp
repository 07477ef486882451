#include "Sound/Source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Entities/Entity.h"
#include "Entities/EntitySounds.h"
#include "Foundation/Time.h"
#include "Sound/Channel.h"
#include "Sound/Sound.h"
#include "Sound/SoundDriver.h"

namespace Veltrane
{
    const int Source::Stopped;
    const int Source::Playing;
    const int Source::Paused;

    namespace
    {
        // Where a sound has got to, in seconds of its samples: the clock runs in wall
        // milliseconds, as fast as the pitch plays it.
        float Played(const float from, const int since, const float pitch)
        {
            const int32_t passed =
                static_cast<int32_t>(static_cast<uint32_t>(Time::Millisecs()) - static_cast<uint32_t>(since));
            // A clock that stepped back moves nothing; a pitch the library takes as 0 (none,
            // or one below 0) holds the sound where it is.
            if (passed <= 0 || !(pitch > 0.0f)) return from;
            return from + static_cast<float>(passed) / 1000.0f * pitch;
        }

        // The voices entities emit: each is the driver's once its sound ends, and the
        // entity's until then.
        Source* Emit(Entity& entity, Sound* const sound, const float range, const float volume, const float pitch,
                     const bool loop)
        {
            Source* const source = Source::Create();
            if (!source) return nullptr;
            source->SetPosition(entity.GetPosition(true));
            source->SetVolume(volume);
            source->SetPitch(pitch);
            source->SetLoopMode(loop);
            source->SetRange(range);
            source->SetSound(sound);
            source->entity = &entity;
            source->ownedbydriver = true;
            source->Play();
            return source;
        }

        bool Follow(Source& source, const Vec3& position)
        {
            source.SetPosition(position);
            if (source.GetState() != Source::Stopped) return true;
            // The driver's next update lets go of it.
            source.entity = nullptr;
            return false;
        }

        void Release(Source& source)
        {
            source.entity = nullptr;
            source.Release();
        }

        [[maybe_unused]] const bool entityseam =
            (EntitySounds::Emit = Emit, EntitySounds::Follow = Follow, EntitySounds::Release = Release, true);
    }

    Source::Source(SoundDriver* const driver) : driver(driver), coneangles(45.0f, 90.0f)
    {
        if (!driver) return;
        driver->sources.push_front(this);
        link = driver->sources.begin();
    }

    Source::~Source()
    {
        LeaveEntity();
        Stop();
        SetSound(nullptr);
        if (driver) driver->sources.erase(link);
    }

    Source* Source::Create()
    {
        SoundDriver* const driver = SoundDriver::GetCurrent();
        return driver ? driver->CreateSource() : nullptr;
    }

    std::string Source::GetClassName() { return "Source"; }

    bool Source::OutOfRange() const
    {
        return driver && range > 0.0f && position.DistanceToPoint(driver->referencepoint) > range;
    }

    void Source::GiveBackChannel()
    {
        if (!channel) return;
        if (state == Playing) PlayFrom(Offset());
        channel->PutBack();
        channel = nullptr;
    }

    void Source::PlayFrom(const float seconds)
    {
        played = seconds;
        playedat = Time::Millisecs();
    }

    bool Source::PlayedOut() const
    {
        return !loopmode && sound && Played(played, playedat, pitch) >= sound->GetLength();
    }

    void Source::LeaveEntity()
    {
        if (entity) entity->sources.remove(this);
        entity = nullptr;
    }

    float Source::Reached() const
    {
        const float at = Played(played, playedat, pitch);
        const float length = sound ? sound->GetLength() : 0.0f;
        if (!(length > 0.0f)) return at;
        return loopmode ? std::fmod(at, length) : std::min(at, length);
    }

    void Source::StartChannel(const float at)
    {
        channel->Update(this);
        // At its end a sound that does not loop has nothing left to play, and a channel
        // takes no offset there: started, it would play again from its beginning. The
        // silent channel goes back at the next update, which ends the source.
        if (!loopmode && sound && at > 0.0f && at >= sound->GetLength()) return;
        channel->Play();
        if (at > 0.0f) channel->SetOffset(at);
    }

    void Source::Play()
    {
        if (!sound) return;
        state = Playing;
        time = Offset();
        // Starting again unheard: a channel kept till the next update would carry on the
        // old position.
        if (OutOfRange()) GiveBackChannel();
        PlayFrom(0.0f);
        if (OutOfRange()) return;
        // The library refuses new samples on a voice that is playing.
        if (channel)
            channel->Stop();
        else
        {
            channel = driver->RequestChannel();
            if (!channel) return;
        }
        StartChannel(0.0f);
    }

    void Source::Cue()
    {
        if (!sound) return;
        // A channel that has played the sound out would end the source at the next
        // update, which is to start the sound anew.
        if (channel && !channel->IsPlaying()) GiveBackChannel();
        state = Playing;
        time = Offset();
        // One that plays on its channel goes on; any other starts at the next update.
        if (!channel) PlayFrom(0.0f);
    }

    // A game's pause menu pauses and resumes every source: one that is stopped, or has
    // played to its end, stays so.
    void Source::Pause()
    {
        Settle();
        if (state == Stopped) return;
        time = Offset();
        state = Paused;
        GiveBackChannel();
    }

    void Source::Resume()
    {
        if (!sound || state != Paused) return;
        state = Playing;
        PlayFrom(time);
        // Paused at its end, it has nothing left to play: the next update ends it, as it
        // ends one that played out unheard.
        if (OutOfRange() || PlayedOut()) return;
        channel = driver->RequestChannel();
        if (!channel) return;
        StartChannel(Reached());
    }

    void Source::Stop()
    {
        state = Stopped;
        GiveBackChannel();
        time = 0.0f;
    }

    float Source::GetTime()
    {
        Settle();
        return Offset();
    }

    float Source::Offset()
    {
        if (state == Paused) return time;
        if (state != Playing) return 0.0f;
        // Out of earshot, waiting for a channel or on a driver no longer current, the
        // sound goes on all the same.
        if (!channel) return Reached();
        // The library reads a channel that has played its sound out back at 0: the sound
        // stands at its end.
        if (!channel->IsPlaying()) return sound ? sound->GetLength() : 0.0f;
        return channel->GetOffset();
    }

    // Heard or not, playing or paused, the sound goes on from there; a time outside its
    // samples is refused, as the library refuses it for a channel.
    void Source::SetTime(const float seconds)
    {
        Settle();
        if (!sound || !(seconds >= 0.0f && seconds < sound->GetLength())) return;
        if (channel)
            channel->SetOffset(seconds);
        else if (state == Paused)
            time = seconds;
        else if (state == Playing)
            PlayFrom(seconds);
    }

    int Source::GetState()
    {
        Settle();
        return state;
    }

    // A sound that does not loop ends once it has played to its end, whether a world's
    // update has looked at it since or not (a title screen updates no world).
    void Source::Settle()
    {
        if (state != Playing) return;
        if (channel ? !channel->IsPlaying() : PlayedOut()) Stop();
    }

    void Source::SetSound(Sound* const sound)
    {
        SetHeld(this->sound, sound);
    }

    void Source::SetVolume(const float volume)
    {
        this->volume = volume;
        if (channel) channel->SetGain(volume);
    }

    void Source::SetPitch(const float pitch)
    {
        // Unheard, the sound has come this far at the old pitch.
        if (!channel && state == Playing) PlayFrom(Played(played, playedat, this->pitch));
        this->pitch = pitch;
        if (channel) channel->SetPitch(pitch);
    }

    float Source::GetPitch()
    {
        if (channel) pitch = channel->GetPitch();
        return pitch;
    }

    void Source::SetRange(const float range)
    {
        this->range = range;
        if (channel) channel->SetMaxDistance(range);
    }

    void Source::SetLoopMode(const bool loop)
    {
        loopmode = loop;
        if (channel) channel->SetLooping(loop);
    }

    void Source::SetPosition(const Vec3& position)
    {
        this->position = position;
        if (channel) channel->SetPosition(position);
    }

    void Source::SetConeAngles(const float inner, const float outer)
    {
        coneangles = Vec2(inner, outer);
    }

    // Neither is used by the driver: sources have no direction or Doppler shift.
    void Source::SetDirection(const Vec3&) {}
    void Source::SetVelocity(const float) {}
}
