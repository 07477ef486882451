#include "Sound/Source.h"

#include "Entities/Entity.h"
#include "Entities/EntitySounds.h"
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
        channel->PutBack();
        channel = nullptr;
    }

    void Source::LeaveEntity()
    {
        if (entity) entity->sources.remove(this);
        entity = nullptr;
    }

    void Source::StartChannel()
    {
        channel->Update(this);
        channel->Play();
    }

    void Source::Play()
    {
        if (!sound) return;
        state = Playing;
        time = GetTime();
        if (OutOfRange()) return;
        // The library refuses new samples on a voice that is playing.
        if (channel)
            channel->Stop();
        else
        {
            channel = driver->RequestChannel();
            if (!channel) return;
        }
        StartChannel();
    }

    void Source::Cue()
    {
        if (!sound) return;
        state = Playing;
        time = GetTime();
    }

    void Source::Pause()
    {
        time = GetTime();
        state = Paused;
        GiveBackChannel();
    }

    void Source::Resume()
    {
        if (!sound || state != Paused) return;
        state = Playing;
        if (OutOfRange()) return;
        channel = driver->RequestChannel();
        if (!channel) return;
        StartChannel();
        channel->SetOffset(time);
    }

    void Source::Stop()
    {
        state = Stopped;
        GiveBackChannel();
        time = 0.0f;
    }

    float Source::GetTime()
    {
        if (state == Paused) return time;
        if (state == Playing && channel) return channel->GetOffset();
        return 0.0f;
    }

    void Source::SetTime(const float seconds)
    {
        if (channel) channel->SetOffset(seconds);
    }

    int Source::GetState() { return state; }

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
