// What the OpenAL back end plays, heard through OpenAL Soft's wave output: the program
// writes its mix to a WAV file, whose samples tell silence from sound and left from
// right. The output is chosen before the library first starts, for this program only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "Entities/Listener.h"
#include "Entities/Pivot.h"
#include "Fixtures/WaveFixture.h"
#include "Math/Mat4.h"
#include "Sound/OpenAL/OpenALSoundDriver.h"
#include "Sound/Sound.h"
#include "Sound/Source.h"
#include "Support/Await.h"
#include "Support/TempFolder.h"
#include "Support/WaveOutput.h"

using namespace Veltrane;

namespace
{
    VeltraneTest::TempFolder& Folder()
    {
        static VeltraneTest::TempFolder folder("veltrane-hearing");
        return folder;
    }

    [[maybe_unused]] const bool configured = [] {
        VeltraneTest::UseWaveOutput(Folder().path);
        OpenALSoundDriver::Install();
        return true;
    }();

    // The loudness of each side of what was heard: the mean magnitude of its samples
    // while anything sounds. The silence before the sound starts and after the output
    // is closed varies with the machine's load, and is left out.
    struct Heard
    {
        double left = 0.0;
        double right = 0.0;
    };

    const int Silence = 64;

    uint32_t Little(const std::string& bytes, const size_t at, const int width)
    {
        uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    }

    // The wave output writes 16-bit stereo, as configured; its data chunk is the mix.
    Heard Analyse(const std::string& bytes)
    {
        Heard heard;
        size_t at = 12;
        while (at + 8 <= bytes.size() && bytes.compare(at, 4, "data") != 0) at += 8 + Little(bytes, at + 4, 4);
        if (at + 8 > bytes.size()) return heard;
        size_t frames = 0;
        for (size_t frame = at + 8; frame + 4 <= bytes.size(); frame += 4)
        {
            const int left = std::abs(static_cast<int16_t>(Little(bytes, frame, 2)));
            const int right = std::abs(static_cast<int16_t>(Little(bytes, frame + 2, 2)));
            if (left <= Silence && right <= Silence) continue;
            heard.left += left;
            heard.right += right;
            ++frames;
        }
        if (frames > 0)
        {
            heard.left /= static_cast<double>(frames);
            heard.right /= static_cast<double>(frames);
        }
        return heard;
    }

    // Lets the mixer play 0.4 s of the source into the output, however long a busy machine
    // takes over it. Nothing is mixed of a source out of earshot: the output is given 0.4 s
    // of the clock to stay silent in.
    void Listen(Source& source)
    {
        if (!source.channel)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            return;
        }
        EXPECT_TRUE(VeltraneTest::Await([&] { return source.GetTime() >= 0.4f; })) << "the mixer played no 0.4 s";
    }

    // A scene that plays a 2 s tone, and listens, on a driver of its own, which closes the
    // output file as it goes.
    Heard Record(const std::function<void(SoundDriver& driver, Sound& tone)>& scene)
    {
        const std::string wave = Folder() / "tone.wav";
        VeltraneTest::WriteFile(wave, VeltraneFixtures::WaveFixture::Tone(1, 22050, 16, 22050 * 2));
        OpenALSoundDriver* const driver = OpenALSoundDriver::Create();
        SoundDriver::SetCurrent(driver);
        Sound* const sound = Sound::Load(wave, Asset::Unmanaged);
        scene(*driver, *sound);
        sound->Release();
        SoundDriver::SetCurrent(nullptr);
        delete driver;
        std::ifstream file(Folder() / "heard.wav", std::ios::binary);
        return Analyse(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }

    // A source of the tone, set up by the scene before it plays and changed by the
    // second one while it plays.
    Heard Hear(const std::function<void(SoundDriver& driver, Source& source)>& scene,
               const std::function<void(SoundDriver& driver, Source& source)>& playing = nullptr)
    {
        return Record([&](SoundDriver& driver, Sound& tone) {
            Source* const source = driver.CreateSource();
            source->SetSound(&tone);
            scene(driver, *source);
            source->Play();
            if (playing) playing(driver, *source);
            Listen(*source);
            source->Release();
        });
    }

    Mat4 Pose(const Vec3& right, const Vec3& up, const Vec3& forward, const Vec3& position)
    {
        Mat4 matrix;
        matrix.i = Vec4(right.x, right.y, right.z, 0.0f);
        matrix.j = Vec4(up.x, up.y, up.z, 0.0f);
        matrix.k = Vec4(forward.x, forward.y, forward.z, 0.0f);
        matrix.t = Vec4(position.x, position.y, position.z, 1.0f);
        return matrix;
    }

    void Place(Source& source, const Vec3& position, const float range)
    {
        source.SetRange(range);
        source.SetPosition(position);
    }
}

TEST(Hearing, ASourceOnTheListenersRightIsLouderOnTheRight)
{
    struct Case
    {
        const char* name;
        Mat4 listener;
        Vec3 source;
        bool right;
    };
    const Vec3 up(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"facing +z, the source at +x", Mat4(), Vec3(10.0f, 0.0f, 0.0f), true},
        {"facing +z, the source at -x", Mat4(), Vec3(-10.0f, 0.0f, 0.0f), false},
        {"turned to face +x, the source at -z",
            Pose(Vec3(0.0f, 0.0f, -1.0f), up, Vec3(1.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f)), Vec3(0.0f, 0.0f, -10.0f),
            true},
        {"moved and turned to face -z, the source at its -x",
            Pose(Vec3(-1.0f, 0.0f, 0.0f), up, Vec3(0.0f, 0.0f, -1.0f), Vec3(100.0f, 0.0f, 50.0f)),
            Vec3(90.0f, 0.0f, 50.0f), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Heard heard = Hear([&](SoundDriver& driver, Source& source) {
            driver.SetListenerMatrix(c.listener);
            Place(source, c.source, 50.0f);
        });
        const double louder = c.right ? heard.right : heard.left;
        const double softer = c.right ? heard.left : heard.right;
        EXPECT_GT(louder, 1000.0);
        EXPECT_GT(louder, softer * 2.0);
    }
}

TEST(Hearing, AListenerEntityThatMovedAndTurnedHearsItsRightSideOnTheRight)
{
    for (const float yaw : {90.0f, -135.0f})
    {
        for (const float side : {1.0f, -1.0f})
        {
            SCOPED_TRACE(testing::Message() << "yaw " << yaw << ", side " << side);
            const Heard heard = Hear([&](SoundDriver&, Source& source) {
                Pivot* const head = Pivot::Create();
                Listener* const ears = Listener::Create(head);
                head->SetPosition(100.0f, 0.0f, 50.0f);
                head->SetRotation(0.0f, yaw, 0.0f);
                const Mat4 pose = ears->GetMatrix(true);
                const Vec3 right(pose.i.x, pose.i.y, pose.i.z);
                Place(source, pose.GetTranslation() + right * (10.0f * side), 50.0f);
                ears->Release();
                head->Release();
            });
            const double louder = side > 0.0f ? heard.right : heard.left;
            const double softer = side > 0.0f ? heard.left : heard.right;
            EXPECT_GT(louder, 1000.0);
            EXPECT_GT(louder, softer * 2.0);
        }
    }
}

TEST(Hearing, RangeZeroPlaysAtTheListenerAndOutOfRangeIsSilent)
{
    const Heard everywhere = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(1000.0f, 0.0f, 0.0f), 0.0f); });
    const Heard near = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(0.0f, 0.0f, 1.0f), 100.0f); });
    const Heard far = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(0.0f, 0.0f, 120.0f), 100.0f); });
    // Unpanned and unattenuated: as loud on both sides as a source right in front.
    EXPECT_GT(everywhere.left, 1000.0);
    EXPECT_NEAR(everywhere.left, everywhere.right, everywhere.left * 0.05);
    EXPECT_NEAR(everywhere.left, near.left, near.left * 0.1);
    EXPECT_LT(far.left + far.right, 1.0);
}

namespace
{
    Mat4 At(const float x, const float y, const float z)
    {
        Mat4 matrix;
        matrix.t = Vec4(x, y, z, 1.0f);
        return matrix;
    }

    // As loud on each side as a source of range 0 that never moves.
    void ExpectAtTheListener(const Heard& heard, const Heard& still)
    {
        EXPECT_GT(still.left, 1000.0);
        EXPECT_NEAR(heard.left, still.left, still.left * 0.1);
        EXPECT_NEAR(heard.right, still.right, still.right * 0.1);
    }
}

TEST(Hearing, ARangeZeroSourceStaysAtTheListenerWhereverItMovesWhilePlaying)
{
    const Heard still = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(), 0.0f); });
    EXPECT_NEAR(still.left, still.right, still.left * 0.05);
    const auto aside = [](SoundDriver&, Source& source) { source.SetPosition(Vec3(-40.0f, 0.0f, 0.0f)); };
    {
        SCOPED_TRACE("a script source moved aside");
        ExpectAtTheListener(Hear([](SoundDriver&, Source& source) { Place(source, Vec3(), 0.0f); }, aside), still);
    }
    {
        SCOPED_TRACE("moved aside on a channel that last played a source of range 20");
        const Heard heard = Hear(
            [](SoundDriver& driver, Source& source) {
                Source* const before = driver.CreateSource();
                before->SetSound(source.sound);
                before->SetVolume(0.0f);
                Place(*before, Vec3(5.0f, 0.0f, 0.0f), 20.0f);
                before->Play();
                ASSERT_EQ(before->channel, driver.channels.front());
                before->Release();
                Place(source, Vec3(), 0.0f);
            },
            aside);
        ExpectAtTheListener(heard, still);
    }
    {
        SCOPED_TRACE("looping, emitted by an entity carried 100 away");
        const Heard heard = Record([](SoundDriver& driver, Sound& tone) {
            Pivot* const carrier = Pivot::Create();
            Pivot* const radio = Pivot::Create(carrier);
            radio->EmitSound(&tone, 0.0f, 1.0f, 1.0f, true);
            carrier->SetPosition(100.0f, 0.0f, 0.0f);
            driver.Update();
            Listen(*radio->sources.front());
            radio->Release();
            carrier->Release();
        });
        ExpectAtTheListener(heard, still);
    }
    {
        SCOPED_TRACE("a source of range 50 in front, moved to the right, is heard there");
        const Heard heard = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(0.0f, 0.0f, 10.0f), 50.0f); },
                                 [](SoundDriver&, Source& source) { source.SetPosition(Vec3(10.0f, 0.0f, 0.0f)); });
        EXPECT_GT(heard.right, 1000.0);
        EXPECT_GT(heard.right, heard.left * 2.0);
    }
}

// A gun out of earshot fires a short shot every frame; when the player walks up, the
// shots fired far away have long ended, and the game's own sound is all there is to hear.
TEST(Hearing, OneShotsFiredOutOfEarshotEndUnheard)
{
    const Heard still = Hear([](SoundDriver&, Source& source) { Place(source, Vec3(), 0.0f); });
    const Heard heard = Record([](SoundDriver& driver, Sound& tone) {
        const std::string path = Folder() / "shot.wav";
        VeltraneTest::WriteFile(path, VeltraneFixtures::WaveFixture::Tone(1, 22050, 16, 22050 / 20));
        Sound* const shot = Sound::Load(path, Asset::Unmanaged);
        Pivot* const gun = Pivot::Create();
        gun->SetPosition(100.0f, 0.0f, 0.0f);
        for (int frame = 0; frame < 80; ++frame)
        {
            if (frame < 60) gun->EmitSound(shot, 50.0f, 1.0f, 1.0f, false);
            driver.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        driver.SetListenerMatrix(At(95.0f, 0.0f, 0.0f));
        driver.Update();
        Source* const own = driver.CreateSource();
        own->SetSound(&tone);
        own->Play();
        EXPECT_NE(own->channel, nullptr);
        Listen(*own);
        own->Release();
        gun->Release();
        shot->Release();
    });
    ExpectAtTheListener(heard, still);
}
