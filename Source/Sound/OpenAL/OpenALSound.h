#pragma once

#include "Sound/Sound.h"

namespace Veltrane
{
    class OpenALSoundDriver;

    // A sound whose samples are uploaded into an OpenAL buffer, which channels play.
    class OpenALSound : public Sound
    {
    public:
        unsigned int buffer = 0;

        explicit OpenALSound(OpenALSoundDriver* driver);
        ~OpenALSound() override;

        bool Reload(const int flags) override;
        void Reset() override;

    private:
        void Activate();
        void DeleteBuffer();
    };
}
