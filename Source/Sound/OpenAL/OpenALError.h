#pragma once

#include <AL/alc.h>

namespace Veltrane
{
    // Every error the sound library reports is fatal, with a text naming the error.
    void alCheckError();
    // The same for the device's own error state: before a context is current the
    // library's error state belongs to no context and reports every read as an error.
    void alcCheckError(ALCdevice* device);
}
