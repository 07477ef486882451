/*
 * Exercises Sound assets on top of the SoundCase fixture, which supplies the driver, the fixture
 * paths and folder, and helpers that load, make sources and update until a condition holds.
 * Managed loads share one cached object per path and one reference count. Each load, failure and
 * release is checked through the exact log lines it prints. The remaining tests cover copies, a
 * reload under a playing source, and Play's self-ending sources.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Bank.h"
#include "Sound/SoundCase.h"
#include "Sound/Source.h"
#include "Support/LogCapture.h"

using namespace Veltrane;
using VeltraneFixtures::WaveFixture;

namespace
{
    class SoundTest : public VeltraneTest::SoundCase
    {
    protected:
        // Collects the engine's log lines; each Take hands back those logged since the previous
        // Take, so a test can compare them step by step.
        VeltraneTest::LogCapture log;

        static std::string Loading(const std::string& path) { return "Loading sound \"" + path + "...\""; }
        static std::string Failed(const std::string& path) { return "Error: Failed to load sound \"" + path + "\""; }
        static std::string Deleting(const std::string& path) { return "Deleting sound \"" + path + "\""; }
    };
}

TEST_F(SoundTest, LoadsThroughTheCacheWithItsLines)
{
    Sound* const sound = Sound::Load(shortpath);
    ASSERT_NE(sound, nullptr);
    // The second managed load returns the cached object and adds a reference without a new Loading
    // line, which is why the count is 2 and two releases follow.
    EXPECT_EQ(Sound::Load(shortpath), sound);
    EXPECT_EQ(sound->GetRefCount(), 2);
    EXPECT_EQ(sound->GetClassName(), "Sound");
    EXPECT_EQ(sound->driver, driver);
    EXPECT_EQ(sound->format, Sound::Mono16);
    EXPECT_FLOAT_EQ(sound->GetLength(), 0.04f);
    EXPECT_EQ(log.Take(), std::vector<std::string>{Loading(shortpath)});

    // Unmanaged skips the cache: a separate object, loaded again with its own Loading line and
    // deleted on its only release.
    Sound* const unmanaged = Sound::Load(shortpath, Asset::Unmanaged);
    EXPECT_NE(unmanaged, sound);
    unmanaged->Release();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{Loading(shortpath), Deleting(shortpath)}));
    sound->Release();
    // Only this second release, taking the count from 1 to 0, deletes the sound and logs.
    sound->Release();
    EXPECT_EQ(log.Take(), std::vector<std::string>{Deleting(shortpath)});
}

TEST_F(SoundTest, AFailedLoadPrintsItsErrorAndAnEmptyDeletingLine)
{
    // Each case fails a different way: a file never written, formats the reader refuses (24 bits,
    // 4 channels), and the first 100 bytes of a longer tone.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"missing.wav", ""},
        {"bits24.wav", WaveFixture::Riff(WaveFixture::Chunk("fmt ", WaveFixture::Format(1, 8000, 24)) +
                                         WaveFixture::Chunk("data", std::string(6, 'x')))},
        {"mono4.wav", WaveFixture::Riff(WaveFixture::Chunk("fmt ", WaveFixture::Format(4, 8000, 16)) +
                                        WaveFixture::Chunk("data", std::string(8, 'x')))},
        {"truncated.wav", WaveFixture::Tone(1, 8000, 16, 100).substr(0, 100)},
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.first);
        const std::string path = folder / file.first;
        if (!file.second.empty()) folder.Write(file.first, file.second);
        EXPECT_EQ(Sound::Load(path), nullptr);
        // The failed object is still deleted, printing Deleting with an empty path, and is not
        // left in the driver's cache.
        EXPECT_EQ(log.Take(), (std::vector<std::string>{Loading(path), Failed(path), Deleting("")}));
        EXPECT_EQ(driver->FindAsset(path), nullptr);
    }
}

TEST_F(SoundTest, CreateNewKeepsAFailedSoundWithoutSamples)
{
    const std::string path = folder / "missing.wav";
    // CreateNew keeps the object registered under the path though the file is missing, with no
    // samples.
    Sound* const sound = Sound::Load(path, Asset::CreateNew);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->data, nullptr);
    EXPECT_EQ(driver->FindAsset(path), sound);
    // Playing it plays nothing, and ends at the next update.
    sound->Play();
    EXPECT_TRUE(UpdateUntil([&] { return driver->sources.empty(); }));
    sound->Release();
}

TEST_F(SoundTest, CopyTakesTheSampleBytesOnly)
{
    Sound* const sound = Load(shortpath);
    Sound* const copy = sound->Copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->driver, driver);
    ASSERT_NE(copy->data, nullptr);
    EXPECT_NE(copy->data, sound->data);
    EXPECT_EQ(std::string(copy->data->buf, copy->data->size), std::string(sound->data->buf, sound->data->size));
    EXPECT_EQ(copy->GetPath(), "");
    EXPECT_EQ(copy->GetLength(), 0.0f);
    EXPECT_EQ(copy->format, 0);
    copy->Release();
    // After Reset the sound holds no samples, and its Copy has none either.
    sound->Reset();
    Sound* const empty = sound->Copy();
    EXPECT_EQ(empty->data, nullptr);
    empty->Release();
    sound->Release();
    log.Take();
}

TEST_F(SoundTest, ReloadingAPlayingSoundRestartsItsSources)
{
    Sound* const sound = Load(longpath);
    Source* const source = MakeSource(sound);
    source->Play();
    ASSERT_TRUE(UpdateUntil([&] { return source->GetTime() > 1.0f; }));
    // Reload drops the source's channel but leaves it Playing; the next Update gives it a new
    // channel near the start, though it had passed a second.
    ASSERT_TRUE(sound->Reload(0));
    EXPECT_EQ(source->channel, nullptr);
    EXPECT_EQ(source->GetState(), Source::Playing);
    driver->Update();
    EXPECT_NE(source->channel, nullptr);
    EXPECT_LT(source->GetTime(), 0.5f);
    source->Release();
    sound->Release();
}

TEST_F(SoundTest, PlayUsesANewSourceEachTimeThatGoesWhenItEnds)
{
    Sound* const sound = Load(shortpath);
    sound->Play();
    sound->Play();
    EXPECT_EQ(driver->sources.size(), 2u);
    EXPECT_EQ(driver->CountChannels(), 2);
    // The caller's reference may go first: the sources hold theirs.
    sound->Release();
    log.Take();
    EXPECT_TRUE(UpdateUntil([&] { return driver->sources.empty(); }));
    EXPECT_EQ(driver->CountChannels(), 0);
    // The Deleting line comes only once the last source ends and lets go of its reference.
    EXPECT_EQ(log.Take(), std::vector<std::string>{Deleting(shortpath)});
}
