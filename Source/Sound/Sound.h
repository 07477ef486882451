#pragma once

#include <string>

#include "Assets/Asset.h"

namespace Veltrane
{
    class Bank;
    class SoundDriver;

    // The asset of one sound's samples, read from a WAV file, with their format,
    // frequency and length. The sound driver's own sound class keeps the samples where
    // its library plays them from.
    class Sound : public Asset
    {
    public:
        static constexpr int Mono8 = 1;
        static constexpr int Stereo8 = 2;
        static constexpr int Mono16 = 3;
        static constexpr int Stereo16 = 4;
        static constexpr int Mono32 = 5;
        static constexpr int Stereo32 = 6;

        // The sample bytes as the file stores them; null until a data chunk was read.
        Bank* data = nullptr;
        float length = 0.0f;
        int channels = 0;
        int format = 0;
        int frequency = 0;
        int bits = 0;

        Sound() = default;
        ~Sound() override;

        // Through the current sound driver's cache; null when the file cannot be read.
        static Sound* Load(const std::string& path, const int flags = 0);

        virtual float GetLength();
        // Plays the sound once on a new source, which the driver releases when it ends.
        virtual void Play();

        std::string GetClassName() override;
        bool Reload(const int flags) override;
        void Reset() override;
        // A new sound of the same driver holding a copy of the sample bytes only.
        Sound* Copy() override;

    protected:
        SoundDriver* GetDriver();
    };
}
