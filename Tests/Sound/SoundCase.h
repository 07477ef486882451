#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Fixtures/WaveFixture.h"
#include "Foundation/FileSystem.h"
#include "Sound/Sound.h"
#include "Sound/SoundDriver.h"
#include "Sound/Source.h"
#include "Support/Await.h"
#include "Support/TempFolder.h"

namespace VeltraneTest
{
    // Each case gets a driver of its own, made current, and a folder with a short and a
    // long sound. The null output plays in real time, so a case that waits for a sound
    // to end polls the driver's update until it has.
    class SoundCase : public ::testing::Test
    {
    public:
        static constexpr int Frequency = 8000;

        TempFolder folder{"veltrane-sound"};
        Veltrane::SoundDriver* driver = nullptr;
        // 40 ms and 4 s of 16-bit mono.
        std::string shortpath;
        std::string longpath;

        void SetUp() override
        {
            shortpath = folder / "short.wav";
            longpath = folder / "long.wav";
            WriteFile(shortpath, VeltraneFixtures::WaveFixture::Tone(1, Frequency, 16, Frequency / 25));
            WriteFile(longpath, VeltraneFixtures::WaveFixture::Tone(1, Frequency, 16, Frequency * 4));
            driver = Veltrane::SoundDriver::Backend();
            Veltrane::SoundDriver::SetCurrent(driver);
        }

        void TearDown() override
        {
            Veltrane::SoundDriver::SetCurrent(nullptr);
            delete driver;
        }

        Veltrane::Sound* Load(const std::string& path) { return Veltrane::Sound::Load(path, Veltrane::Asset::Unmanaged); }

        // A source of the case's driver with the sound, not yet played.
        Veltrane::Source* MakeSource(Veltrane::Sound* sound)
        {
            Veltrane::Source* const source = driver->CreateSource();
            source->SetSound(sound);
            return source;
        }

        // Runs the driver's update until the condition holds.
        bool UpdateUntil(const std::function<bool()>& condition)
        {
            return Await([&] {
                driver->Update();
                return condition();
            });
        }

        static void Sleep(const int milliseconds)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        }
    };
}
