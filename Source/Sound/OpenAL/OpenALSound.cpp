/*
 * Holds a sound's samples in one library buffer made at construction. Reload checks the bits and
 * channels the base class loaded and uploads the samples into that buffer. Reset swaps the buffer
 * for a fresh one after every driver's channels let go of the sound. Each group of library calls
 * first makes the owning driver's context current, because the library works on its current
 * context.
 */
#include "Sound/OpenAL/OpenALSound.h"

#include <AL/al.h>

#include "Foundation/Bank.h"
#include "Sound/OpenAL/OpenALError.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"

namespace Veltrane
{
    namespace
    {
        ALenum BufferFormat(const int bits, const int channels)
        {
            // Only 8 or 16 bits in one or two channels can upload, so 24 bits in stereo, for
            // example, gives AL_NONE.
            if (bits == 16 && channels == 2) return AL_FORMAT_STEREO16;
            if (bits == 16 && channels == 1) return AL_FORMAT_MONO16;
            if (bits == 8 && channels == 2) return AL_FORMAT_STEREO8;
            if (bits == 8 && channels == 1) return AL_FORMAT_MONO8;
            return AL_NONE;
        }

        unsigned int NewBuffer()
        {
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            alCheckError();
            return buffer;
        }
    }

    OpenALSound::OpenALSound(OpenALSoundDriver* const driver)
    {
        this->driver = driver;
        Activate();
        buffer = NewBuffer();
    }

    OpenALSound::~OpenALSound()
    {
        Activate();
        alCheckError();
        DeleteBuffer();
    }

    void OpenALSound::Activate()
    {
        if (driver) static_cast<OpenALSoundDriver*>(driver)->Activate();
    }

    void OpenALSound::DeleteBuffer()
    {
        const ALuint name = buffer;
        alDeleteBuffers(1, &name);
        buffer = 0;
        alCheckError();
    }

    bool OpenALSound::Reload(const int flags)
    {
        if (!Sound::Reload(flags)) return false;
        Activate();
        alCheckError();
        const ALenum format = BufferFormat(bits, channels);
        if (format == AL_NONE)
        {
            // Reset interrupts the channels and leaves a fresh, empty buffer before the load is
            // refused.
            Reset();
            return false;
        }
        alCheckError();
        alBufferData(buffer, format, data->buf, data->GetSize(), frequency);
        alCheckError();
        return true;
    }

    void OpenALSound::Reset()
    {
        // A buffer of 0 means there is none to replace, so only the base state is reset.
        if (buffer != 0)
        {
            // No channel of any driver may keep the old buffer: the library refuses to
            // delete one in use.
            OpenALSoundDriver::InterruptAll(this);
            Activate();
            DeleteBuffer();
            buffer = NewBuffer();
        }
        Sound::Reset();
    }
}
