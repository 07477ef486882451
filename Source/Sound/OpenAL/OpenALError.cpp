/*
 * Turns the library's and the device's error codes into the text of a fatal error. Both are looked
 * up in one table, and a member pointer picks which column to compare.
 */
#include "Sound/OpenAL/OpenALError.h"

#include <AL/al.h>

#include "Foundation/Debug.h"

namespace Veltrane
{
    namespace
    {
        struct ErrorText
        {
            int al;
            int alc;
            const char* text;
        };

        // The device's codes share the texts of the library codes of the same name; a
        // bad device or context is an unknown error.
        const ErrorText Texts[] = {
            {AL_INVALID_NAME, ALC_NO_ERROR, "OpenAL: AL_INVALID_NAME"},
            {AL_INVALID_ENUM, ALC_INVALID_ENUM, "OpenAL: AL_INVALID_ENUM"},
            {AL_INVALID_VALUE, ALC_INVALID_VALUE, "OpenAL: AL_INVALID_VALUE"},
            {AL_INVALID_OPERATION, ALC_NO_ERROR, "OpenAL: AL_INVALID_OPERATION"},
            {AL_OUT_OF_MEMORY, ALC_OUT_OF_MEMORY, "OpenAL: AL_OUT_OF_MEMORY"},
        };

        void Fail(const int code, int ErrorText::*family)
        {
            for (const ErrorText& entry : Texts)
            {
                // An alc column of ALC_NO_ERROR never matches, because alcCheckError passes only
                // other codes, so those rows serve the library codes alone.
                if (entry.*family == code) Debug::Error(entry.text);
            }
            // Reached for a code that no row names in the chosen column.
            Debug::Error("OpenAL: Unknown error");
        }
    }

    void alCheckError()
    {
        const ALenum code = alGetError();
        if (code != AL_NO_ERROR) Fail(code, &ErrorText::al);
    }

    void alcCheckError(ALCdevice* const device)
    {
        const ALCenum code = alcGetError(device);
        if (code != ALC_NO_ERROR) Fail(code, &ErrorText::alc);
    }
}
