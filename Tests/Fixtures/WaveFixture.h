#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VeltraneFixtures
{
    // Builds WAV files chunk by chunk, independently of the engine's reader, so that
    // tests can feed it good files of every format and damage them at will.
    struct WaveFixture
    {
        std::string name;
        std::string bytes;

        // A chunk: its four-character id, a size (by default the body's) and the body.
        static std::string Chunk(const std::string& id, const std::string& body, const int64_t size = -1);
        // The body of a format chunk; extra bytes lengthen it beyond the 16 the reader uses.
        static std::string Format(const int channels, const int frequency, const int bits, const int extra = 0);
        // The file around its chunks.
        static std::string Riff(const std::string& chunks, const std::string& riff = "RIFF",
            const std::string& wave = "WAVE");
        // A square wave of the format, frames long: full swing, so that it is heard.
        static std::string Samples(const int channels, const int bits, const int frames);
        // A whole file: a format chunk and a data chunk of the square wave.
        static std::string Tone(const int channels, const int frequency, const int bits, const int frames);

        static std::string UInt(const uint32_t value);
        static std::string Short(const int value);

        bool Write(const std::string& path) const;

        // One well-formed file of each format, and the chunk orders the reader walks.
        static std::vector<WaveFixture> Corpus();
    };
}
