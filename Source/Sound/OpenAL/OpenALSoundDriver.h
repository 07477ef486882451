#pragma once

#include <AL/alc.h>

#include "Sound/SoundDriver.h"

namespace Veltrane
{
    // The sound driver on OpenAL: a context of its own on the device all drivers share,
    // 16 channels.
    class OpenALSoundDriver : public SoundDriver
    {
    public:
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;

        OpenALSoundDriver();
        ~OpenALSoundDriver() override;

        // Registers this back end as the one the engine makes its sound driver with.
        static void Install();
        // A new driver, not made current.
        static OpenALSoundDriver* Create();

        Listener* CreateListener() override;
        int GetMaxChannels() override;
        Channel* CreateChannel() override;
        Sound* CreateSound() override;
        Source* CreateSource() override;
        void SetListenerMatrix(const Mat4& matrix) override;

        // Makes this driver's context the library's current one. The library has one
        // current context for the whole process, and each driver's voices and samples
        // exist in its own context only.
        void Activate();

        // Closes the context and the device of every driver alive, for the program's
        // normal end: the library reports a device left open when the process ends. The
        // drivers and what they made stay, but nothing may play through them after.
        static void CloseAll();
        // Every driver's Interrupt: the drivers share their sounds' samples.
        static void InterruptAll(Sound* sound);

    private:
        void Close();
        // The device another driver alive opened, or null.
        static ALCdevice* SharedDevice();
    };
}
