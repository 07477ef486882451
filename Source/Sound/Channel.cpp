#include "Sound/Channel.h"

#include "Sound/Sound.h"
#include "Sound/SoundDriver.h"

namespace Veltrane
{
    Channel::~Channel() { Hold(nullptr); }

    void Channel::PutBack()
    {
        Hold(nullptr);
        if (free) return;
        free = true;
        if (driver) --driver->channelsinuse;
    }

    void Channel::Hold(Sound* const sound)
    {
        // The new reference first: the sound given may be the one already held.
        if (sound) sound->AddHold();
        if (this->sound) this->sound->ReleaseHold();
        this->sound = sound;
    }
}
