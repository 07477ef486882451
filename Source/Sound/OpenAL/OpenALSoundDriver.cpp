#include "Sound/OpenAL/OpenALSoundDriver.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <vector>

#include "Foundation/Debug.h"
#include "Math/Mat4.h"
#include "Sound/OpenAL/OpenALValues.h"
#include "Sound/OpenAL/OpenALChannel.h"
#include "Sound/OpenAL/OpenALError.h"
#include "Sound/OpenAL/OpenALListener.h"
#include "Sound/OpenAL/OpenALSound.h"
#include "Sound/OpenAL/OpenALSource.h"

namespace Veltrane
{
    namespace
    {
        const int MaxChannels = 16;

        SoundDriver* MakeDriver() { return OpenALSoundDriver::Create(); }

        // Every driver alive, current or not. Never destroyed, so that a driver may
        // still go while the process ends.
        std::vector<OpenALSoundDriver*>& Drivers()
        {
            static auto* const drivers = new std::vector<OpenALSoundDriver*>;
            return *drivers;
        }
    }

    void OpenALSoundDriver::Install() { SoundDriver::Backend = MakeDriver; }

    OpenALSoundDriver* OpenALSoundDriver::Create() { return new OpenALSoundDriver; }

    OpenALSoundDriver::OpenALSoundDriver()
    {
        name = "OpenAL";
        // A missing device or context is told by its own text before any error code. The
        // drivers share one device, each with a context of its own, so that a sound one
        // of them loaded plays on every other: the library's samples are the device's.
        device = SharedDevice();
        if (!device)
        {
            device = alcOpenDevice(nullptr);
            if (!device) Debug::Error("Failed to initialize sound device.");
        }
        alcCheckError(device);
        context = alcCreateContext(device, nullptr);
        if (!context) Debug::Error("Failed to initialize sound context.");
        alcCheckError(device);
        alcMakeContextCurrent(context);
        alcCheckError(device);
        alDistanceModel(AL_LINEAR_DISTANCE);
        alCheckError();
        Drivers().push_back(this);
    }

    OpenALSoundDriver::~OpenALSoundDriver()
    {
        std::vector<OpenALSoundDriver*>& drivers = Drivers();
        drivers.erase(std::find(drivers.begin(), drivers.end(), this));
        // The voices of the other drivers let go of this one's sounds, which go with it.
        for (OpenALSoundDriver* const other : drivers) other->LetGoOf(this);
        // Everything that holds a name of the library goes while the context exists.
        Activate();
        DeleteAll();
        Close();
    }

    ALCdevice* OpenALSoundDriver::SharedDevice()
    {
        for (OpenALSoundDriver* const driver : Drivers())
        {
            if (driver->device) return driver->device;
        }
        return nullptr;
    }

    void OpenALSoundDriver::InterruptAll(Sound* const sound)
    {
        for (OpenALSoundDriver* const driver : Drivers()) driver->Interrupt(sound);
    }

    void OpenALSoundDriver::CloseAll()
    {
        for (OpenALSoundDriver* const driver : Drivers()) driver->Close();
    }

    // The device closes with the last context on it.
    void OpenALSoundDriver::Close()
    {
        if (!device) return;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        ALCdevice* const closing = device;
        context = nullptr;
        device = nullptr;
        if (SharedDevice() != closing) alcCloseDevice(closing);
    }

    void OpenALSoundDriver::Activate()
    {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    Listener* OpenALSoundDriver::CreateListener() { return new OpenALListener; }

    int OpenALSoundDriver::GetMaxChannels() { return MaxChannels; }

    Channel* OpenALSoundDriver::CreateChannel() { return new OpenALChannel(this); }

    Sound* OpenALSoundDriver::CreateSound() { return new OpenALSound(this); }

    Source* OpenALSoundDriver::CreateSource() { return new OpenALSource(this); }

    void OpenALSoundDriver::SetListenerMatrix(const Mat4& matrix)
    {
        SoundDriver::SetListenerMatrix(matrix);
        Activate();
        const Vec3 position = OpenALValues::Position(matrix.GetTranslation());
        alListener3f(AL_POSITION, position.x, position.y, position.z);
        // The library takes the forward axis first, then the up axis.
        const Vec3 at = OpenALValues::Position(Vec3(matrix.k.x, matrix.k.y, matrix.k.z));
        const Vec3 up = OpenALValues::Position(Vec3(matrix.j.x, matrix.j.y, matrix.j.z));
        const float orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alCheckError();
    }
}
