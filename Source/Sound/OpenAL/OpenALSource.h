#pragma once

#include "Sound/Source.h"

namespace Veltrane
{
    class OpenALSoundDriver;

    // A source of the OpenAL driver; its channels do all the talking to the library.
    class OpenALSource : public Source
    {
    public:
        explicit OpenALSource(OpenALSoundDriver* driver);
    };
}
