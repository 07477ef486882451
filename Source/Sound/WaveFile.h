#pragma once

#include <cstdint>

namespace Veltrane
{
    class Bank;
    class Stream;

    // The chunks of a WAV file, read without the sound library, so that a damaged or
    // hostile file is refused before anything is allocated for it and no read can run
    // past the end of the file.
    class WaveFile
    {
    public:
        int channels = 0;
        int frequency = 0;
        int bits = 0;
        // One of the Sound format codes; 0 until a format chunk was read.
        int format = 0;
        float length = 0.0f;

        WaveFile() = default;
        WaveFile(const WaveFile&) = delete;
        WaveFile& operator=(const WaveFile&) = delete;
        ~WaveFile();

        // Walks the file's chunks; false when the file is refused.
        bool Read(Stream& stream);
        // The sample bytes, whole frames only; the caller owns them. Null when no data
        // chunk was read, or once taken.
        Bank* TakeData();

        // A chunk id as the int its four characters make when read little-endian.
        static int32_t Id(const char (&name)[5]);

    private:
        Bank* data = nullptr;

        bool ReadFormat(Stream& stream, const int64_t size);
        void ReadData(Stream& stream, const int64_t size);
        bool Finish();
    };
}
