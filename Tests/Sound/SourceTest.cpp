#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Math/Vec3.h"
#include "Sound/Channel.h"
#include "Sound/SoundCase.h"
#include "Sound/Source.h"

using namespace Veltrane;

namespace
{
    class SourceTest : public VeltraneTest::SoundCase
    {
    protected:
        Sound* sound = nullptr;
        Source* source = nullptr;

        void SetUp() override
        {
            SoundCase::SetUp();
            sound = Load(longpath);
            source = MakeSource(sound);
        }

        void TearDown() override
        {
            source->Release();
            sound->Release();
            SoundCase::TearDown();
        }

        // Plays on until the playing position has passed the time.
        void PlayPast(const float seconds)
        {
            ASSERT_TRUE(UpdateUntil([&] { return source->GetTime() > seconds; }));
        }
    };
}

TEST_F(SourceTest, StartsStoppedWithItsDefaults)
{
    Source* const fresh = Source::Create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->driver, driver);
    EXPECT_EQ(fresh->GetClassName(), "Source");
    EXPECT_EQ(fresh->GetState(), Source::Stopped);
    EXPECT_EQ(fresh->GetTime(), 0.0f);
    EXPECT_EQ(fresh->GetPitch(), 1.0f);
    EXPECT_EQ(fresh->volume, 1.0f);
    EXPECT_EQ(fresh->range, 0.0f);
    EXPECT_EQ(fresh->coneangles.x, 45.0f);
    EXPECT_EQ(fresh->coneangles.y, 90.0f);
    // Without a sound, Play, Cue and Resume leave the state alone.
    fresh->Play();
    fresh->Cue();
    EXPECT_EQ(fresh->GetState(), Source::Stopped);
    // A stopped source stays stopped through a pause and a resume.
    fresh->Pause();
    EXPECT_EQ(fresh->GetState(), Source::Stopped);
    fresh->Resume();
    EXPECT_EQ(fresh->GetState(), Source::Stopped);
    EXPECT_EQ(driver->sources.front(), fresh);
    fresh->Release();
    EXPECT_EQ(driver->sources.front(), source);
}

TEST_F(SourceTest, PauseKeepsThePlayingPositionAndResumeContinuesThere)
{
    source->Play();
    PlayPast(0.1f);
    source->Pause();
    const float paused = source->GetTime();
    EXPECT_GT(paused, 0.1f);
    EXPECT_EQ(source->GetState(), Source::Paused);
    EXPECT_EQ(source->channel, nullptr);
    EXPECT_EQ(driver->CountChannels(), 0);
    source->Resume();
    EXPECT_EQ(source->GetState(), Source::Playing);
    // The position is kept to the sample.
    EXPECT_GE(source->GetTime(), paused - 1.0f / Frequency);
    EXPECT_LT(source->GetTime(), paused + 1.0f);
    // Paused, it takes a new position, and the next Resume goes on from there.
    source->Pause();
    source->SetTime(3.0f);
    EXPECT_EQ(source->GetTime(), 3.0f);
    source->Resume();
    EXPECT_GE(source->GetTime(), 3.0f - 1.0f / Frequency);
    EXPECT_LT(source->GetTime(), 4.0f);
    // Resume of a source that is not paused does nothing.
    source->SetTime(2.5f);
    source->Resume();
    EXPECT_GE(source->GetTime(), 2.5f - 1.0f / Frequency);
}

TEST_F(SourceTest, StopThenPlayStartsAtTheBeginningAndPlayRestarts)
{
    source->Play();
    PlayPast(0.05f);
    source->Stop();
    EXPECT_EQ(source->GetState(), Source::Stopped);
    EXPECT_EQ(source->GetTime(), 0.0f);
    EXPECT_EQ(source->channel, nullptr);
    source->Play();
    EXPECT_LT(source->GetTime(), 0.5f);
    // Playing a source that is playing starts its sound again on the same channel.
    source->SetTime(2.0f);
    Channel* const channel = source->channel;
    source->Play();
    EXPECT_EQ(source->channel, channel);
    EXPECT_LT(source->GetTime(), 0.5f);
    EXPECT_EQ(driver->CountChannels(), 1);
}

TEST_F(SourceTest, CueWaitsForTheNextUpdate)
{
    source->Cue();
    EXPECT_EQ(source->GetState(), Source::Playing);
    EXPECT_EQ(source->channel, nullptr);
    EXPECT_EQ(source->GetTime(), 0.0f);
    driver->Update();
    EXPECT_NE(source->channel, nullptr);
}

TEST_F(SourceTest, SettersReachTheChannelAtOnceWithValuesTheLibraryTakes)
{
    source->Play();
    source->SetPitch(2.0f);
    EXPECT_EQ(source->GetPitch(), 2.0f);
    source->SetVolume(0.5f);
    source->SetLoopMode(true);
    source->SetPosition(Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(source->position, Vec3(1.0f, 2.0f, 3.0f));
    // Values the library would refuse are brought into its range instead of ending
    // the program.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    source->SetVolume(-1.0f);
    source->SetRange(-5.0f);
    source->SetPosition(Vec3(nan, std::numeric_limits<float>::infinity(), 0.0f));
    source->SetPitch(-3.0f);
    EXPECT_EQ(source->GetPitch(), 0.0f);
    source->SetPitch(nan);
    EXPECT_EQ(source->GetPitch(), 0.0f);
    source->SetTime(-1.0f);
    source->SetTime(1000.0f);
    source->SetTime(nan);
    EXPECT_LT(source->GetTime(), 0.5f);
    source->SetTime(1.0f);
    EXPECT_GE(source->GetTime(), 1.0f - 1.0f / Frequency);
    // Stored only.
    source->SetConeAngles(10.0f, 20.0f);
    EXPECT_EQ(source->coneangles.x, 10.0f);
    EXPECT_EQ(source->coneangles.y, 20.0f);
}

TEST_F(SourceTest, SetSoundKeepsTheSoundItAlreadyHolds)
{
    EXPECT_EQ(sound->GetRefCount(), 2);
    sound->Release();
    source->SetSound(source->sound);
    ASSERT_EQ(sound->GetRefCount(), 1);
    sound->AddRef();
    source->SetSound(nullptr);
    EXPECT_EQ(source->sound, nullptr);
    EXPECT_EQ(sound->GetRefCount(), 1);
    source->SetSound(sound);
}

TEST_F(SourceTest, ASoundLivesWhileAChannelPlaysItsSamples)
{
    source->Play();
    // The source lets go of the sound while its channel plays on; the sound stays.
    source->SetSound(nullptr);
    EXPECT_EQ(sound->GetRefCount(), 2);
    source->Stop();
    EXPECT_EQ(sound->GetRefCount(), 1);
    source->SetSound(sound);
}
