#include "Sound/OpenAL/OpenALChannel.h"

#include <AL/al.h>

#include "Sound/OpenAL/OpenALError.h"
#include "Sound/OpenAL/OpenALSound.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"
#include "Sound/OpenAL/OpenALValues.h"
#include "Sound/Source.h"

namespace Veltrane
{
    OpenALChannel::OpenALChannel(OpenALSoundDriver* const driver)
    {
        this->driver = driver;
        driver->Activate();
        ALuint name = 0;
        alGenSources(1, &name);
        alCheckError();
        source = name;
        alSourcef(source, AL_REFERENCE_DISTANCE, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
        alCheckError();
    }

    OpenALChannel::~OpenALChannel()
    {
        if (source == 0) return;
        const ALuint name = Name();
        alDeleteSources(1, &name);
        source = 0;
        alCheckError();
    }

    unsigned int OpenALChannel::Name()
    {
        static_cast<OpenALSoundDriver*>(driver)->Activate();
        return source;
    }

    void OpenALChannel::SetFloat(const int parameter, const float value)
    {
        alSourcef(Name(), parameter, OpenALValues::NonNegative(value));
        alCheckError();
    }

    void OpenALChannel::PutBack()
    {
        // A put-back channel holds no samples, so that their sound may be deleted.
        Stop();
        alSourcei(Name(), AL_BUFFER, 0);
        alCheckError();
        Channel::PutBack();
    }

    void OpenALChannel::Update(Source* const from)
    {
        // The driver's context first: a driver that went before left none current, and
        // the library reports its error for every call made without one.
        const ALuint name = Name();
        alCheckError();
        OpenALSound* const sound = static_cast<OpenALSound*>(from->sound);
        alSourcei(name, AL_BUFFER, sound ? static_cast<ALint>(sound->buffer) : 0);
        alCheckError();
        Hold(from->sound);
        alSourcei(name, AL_LOOPING, from->loopmode ? AL_TRUE : AL_FALSE);
        atlistener = !(from->range > 0.0f);
        if (!atlistener)
        {
            alSourcef(name, AL_ROLLOFF_FACTOR, 1.0f);
            SetMaxDistance(from->range);
            alSourcei(name, AL_SOURCE_RELATIVE, AL_FALSE);
            SetPosition(from->position);
        }
        else
        {
            // Played at the listener: unattenuated and unpanned.
            alSourcei(name, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(name, AL_POSITION, 0.0f, 0.0f, 0.0f);
        }
        SetGain(from->volume);
        SetPitch(from->pitch);
        alCheckError();
    }

    void OpenALChannel::Play()
    {
        alSourcePlay(Name());
        alCheckError();
    }

    void OpenALChannel::Stop()
    {
        alSourceStop(Name());
        alCheckError();
    }

    bool OpenALChannel::IsPlaying()
    {
        ALint state = AL_STOPPED;
        alGetSourcei(Name(), AL_SOURCE_STATE, &state);
        alCheckError();
        return state == AL_PLAYING;
    }

    float OpenALChannel::GetOffset()
    {
        ALfloat seconds = 0.0f;
        alGetSourcef(Name(), AL_SEC_OFFSET, &seconds);
        alCheckError();
        return seconds;
    }

    void OpenALChannel::SetOffset(const float seconds)
    {
        // An offset outside the samples is refused by the library; it leaves the
        // channel where it is, as an offset does for a source without a channel.
        const float length = sound ? sound->GetLength() : 0.0f;
        if (!(seconds >= 0.0f && seconds < length)) return;
        alSourcef(Name(), AL_SEC_OFFSET, seconds);
        alCheckError();
    }

    void OpenALChannel::SetGain(const float gain) { SetFloat(AL_GAIN, gain); }
    void OpenALChannel::SetPitch(const float pitch) { SetFloat(AL_PITCH, pitch); }
    void OpenALChannel::SetMaxDistance(const float distance) { SetFloat(AL_MAX_DISTANCE, distance); }

    float OpenALChannel::GetPitch()
    {
        ALfloat pitch = 1.0f;
        alGetSourcef(Name(), AL_PITCH, &pitch);
        alCheckError();
        return pitch;
    }

    void OpenALChannel::SetLooping(const bool loop)
    {
        alSourcei(Name(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alCheckError();
    }

    void OpenALChannel::SetPosition(const Vec3& position)
    {
        // Its position is the listener's own, wherever the source goes: a world position
        // would be taken as one from the listener.
        if (atlistener) return;
        const Vec3 at = OpenALValues::Position(position);
        alSource3f(Name(), AL_POSITION, at.x, at.y, at.z);
        alCheckError();
    }
}
