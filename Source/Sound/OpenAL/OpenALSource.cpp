/*
 * Passes the OpenAL driver unchanged to the base source.
 */
#include "Sound/OpenAL/OpenALSource.h"

#include "Sound/OpenAL/OpenALSoundDriver.h"

namespace Veltrane
{
    OpenALSource::OpenALSource(OpenALSoundDriver* const driver) : Source(driver) {}
}
