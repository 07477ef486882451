/*
 * PutBack drops the held sound on each call, but a channel already free leaves the driver's in-use
 * count alone.
 */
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
        SetHeld(this->sound, sound);
    }
}
