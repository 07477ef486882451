/*
 * Assembles WAV files from strings. UInt and Short give little-endian fields, Chunk wraps a body
 * with its id and size, and Riff wraps the chunks into a file. Tone joins a PCM format chunk with
 * a square-wave data chunk. Corpus names the resulting files, and Write saves one through stdio.
 */
#include "Fixtures/WaveFixture.h"

#include <cstdio>

namespace VeltraneFixtures
{
    std::string WaveFixture::UInt(const uint32_t value)
    {
        std::string bytes;
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        return bytes;
    }

    std::string WaveFixture::Short(const int value)
    {
        return std::string{static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
    }

    std::string WaveFixture::Chunk(const std::string& id, const std::string& body, const int64_t size)
    {
        // A negative size takes the body's length. Any other size is written as given, cut to 32
        // bits, so a test can announce a size that disagrees with the body. No pad byte follows an
        // odd body, as with mono8.wav's 101-byte data chunk.
        const uint32_t announced = static_cast<uint32_t>(size < 0 ? static_cast<int64_t>(body.size()) : size);
        return id + UInt(announced) + body;
    }

    std::string WaveFixture::Format(const int channels, const int frequency, const int bits, const int extra)
    {
        // Block align and byte rate follow from the fields: stereo 16-bit at 44100 Hz gives 4
        // bytes and 176400 bytes a second.
        const int align = channels * bits / 8;
        return Short(1) + Short(channels) + UInt(static_cast<uint32_t>(frequency)) +
               UInt(static_cast<uint32_t>(frequency * align)) + Short(align) + Short(bits) +
               std::string(static_cast<size_t>(extra), '\0');
    }

    std::string WaveFixture::Riff(const std::string& chunks, const std::string& riff, const std::string& wave)
    {
        // The size counts the four-byte form type plus the chunks.
        return riff + UInt(static_cast<uint32_t>(chunks.size() + 4)) + wave + chunks;
    }

    std::string WaveFixture::Samples(const int channels, const int bits, const int frames)
    {
        std::string bytes;
        for (int frame = 0; frame < frames; ++frame)
        {
            // The wave flips every 20 frames: frames 0 to 19 are high and 20 to 39 low.
            const bool high = (frame / 20) % 2 == 0;
            for (int channel = 0; channel < channels; ++channel)
            {
                // 8-bit samples are unsigned around 128, 16-bit ones signed around 0.
                if (bits == 8)
                    bytes += static_cast<char>(high ? 255 : 1);
                else
                    bytes += Short(high ? 30000 : -30000);
            }
        }
        return bytes;
    }

    std::string WaveFixture::Tone(const int channels, const int frequency, const int bits, const int frames)
    {
        return Riff(Chunk("fmt ", Format(channels, frequency, bits)) + Chunk("data", Samples(channels, bits, frames)));
    }

    bool WaveFixture::Write(const std::string& path) const
    {
        FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file) return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Returns false if the open, the write or the close fails; the file is closed even after a
        // short write.
        return std::fclose(file) == 0 && written;
    }

    std::vector<WaveFixture> WaveFixture::Corpus()
    {
        // A LIST chunk holding an INFO list with one four-byte ISFT entry, which list.wav places
        // between fmt and data.
        const std::string list = Chunk("LIST", "INFOISFT" + UInt(4) + "test");
        return {
            {"mono8.wav", Tone(1, 8000, 8, 101)},
            {"stereo8.wav", Tone(2, 8000, 8, 100)},
            {"mono16.wav", Tone(1, 22050, 16, 100)},
            {"stereo16.wav", Tone(2, 44100, 16, 100)},
            {"list.wav", Riff(Chunk("fmt ", Format(1, 8000, 16)) + list + Chunk("data", Samples(1, 16, 50)))},
            {"datafirst.wav", Riff(Chunk("data", Samples(2, 16, 10)) + Chunk("fmt ", Format(2, 8000, 16, 2)))},
            {"twodata.wav", Riff(Chunk("fmt ", Format(1, 8000, 8)) + Chunk("data", Samples(1, 8, 9)) +
                                 Chunk("fact", UInt(9)) + Chunk("data", Samples(1, 8, 3)))},
        };
    }
}
