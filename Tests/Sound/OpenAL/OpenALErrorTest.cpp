#include <gtest/gtest.h>

#include <AL/al.h>

#include <string>

#include "Sound/OpenAL/OpenALError.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"
#include "Support/Fatal.h"

using namespace Veltrane;

TEST(OpenALError, EveryLibraryErrorIsFatalWithItsName)
{
    struct Case
    {
        const char* text;
        void (*provoke)(ALuint source);
    };
    const Case cases[] = {
        {"OpenAL: AL_INVALID_NAME", [](ALuint source) { alSourcePlay(source + 1000); }},
        {"OpenAL: AL_INVALID_ENUM", [](ALuint source) { alSourcei(source, 0x7fff, 0); }},
        {"OpenAL: AL_INVALID_VALUE", [](ALuint source) { alSourcef(source, AL_GAIN, -1.0f); }},
        // Without a current context every read of the error state is an error: the
        // driver's start-up reads the device's error state until its context is current.
        {"OpenAL: AL_INVALID_OPERATION", [](ALuint) { alcMakeContextCurrent(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const VeltraneTest::Outcome outcome = VeltraneTest::RunInChild([&] {
            OpenALSoundDriver* const driver = OpenALSoundDriver::Create();
            ALuint source = 0;
            alGenSources(1, &source);
            alCheckError();
            c.provoke(source);
            alCheckError();
            delete driver;
        });
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.output, "Error: " + std::string(c.text) + "\n");
    }
}
