/*
 * Checks WaveFile::Read against WAV images assembled with WaveFixture. Each table case is either
 * accepted, with the sample format, frequency, kept byte count and length it should yield, or
 * refused. ReadWave copies the bytes into a Bank and reads them through a BankStream, the path a
 * load takes. TakeData then hands over the sample bank, which the test deletes. A second test
 * checks that the kept bytes are the stored ones, unconverted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Fixtures/WaveFixture.h"
#include "Foundation/Bank.h"
#include "Foundation/BankStream.h"
#include "Sound/Sound.h"
#include "Sound/WaveFile.h"

using namespace Veltrane;
using VeltraneFixtures::WaveFixture;

namespace
{
    // One input image and what reading it should give; the last four fields are checked only when
    // accepted is true.
    struct WaveCase
    {
        const char* name;
        std::string bytes;
        bool accepted;
        int format;
        int frequency;
        // Bytes of samples kept, and the length they last.
        int size;
        // Length is size divided by frequency times bytes per frame: 2000 mono 16-bit bytes at
        // 4000 Hz give 2000 / (4000 * 2) = 0.25 s.
        float length;
    };

    // A size given explicitly is written into the header in place of the body's length, so a chunk
    // can claim more bytes than follow.
    std::string Chunk(const std::string& id, const std::string& body, const int64_t size = -1)
    {
        return WaveFixture::Chunk(id, body, size);
    }

    // Extra adds bytes after the format fields, making the chunk longer than they need.
    std::string Format(const int channels, const int frequency, const int bits, const int extra = 0)
    {
        return WaveFixture::Format(channels, frequency, bits, extra);
    }

    std::string Riff(const std::string& chunks) { return WaveFixture::Riff(chunks); }

    std::string Bytes(const int count, const char value = 'x') { return std::string(static_cast<size_t>(count), value); }

    // Reads the bytes as a WAV file from a stream over them, as a load does.
    bool ReadWave(const std::string& bytes, WaveFile& file)
    {
        Bank* const bank = Bank::Create(static_cast<int>(bytes.size()));
        // An empty image copies nothing, so the empty-file case reads a zero-size bank.
        if (!bytes.empty()) std::memcpy(bank->buf, bytes.data(), bytes.size());
        BankStream* const stream = BankStream::Create(bank, true);
        const bool read = file.Read(*stream);
        delete stream;
        return read;
    }
}

TEST(WaveFileTest, ReadsTheChunksOfEveryFormatAndRefusesHostileFiles)
{
    const std::string fmt16 = Chunk("fmt ", Format(2, 8000, 16));
    const std::string fmt8 = Chunk("fmt ", Format(1, 8000, 8));
    // Worked through: stereo16 keeps 8000 frames of 4 bytes, 32000 bytes or one second. The
    // part-frame case rounds 11 bytes down to 8, so 8 / 32000 = 0.00025 s. Samples placed before
    // the format still get 32 / 32000 = 0.001 s once it is read. In the case named a frequency
    // beyond an int, the rate field, unsigned 32 bits in a WAV header, holds -5 as a value above
    // the int range.
    const WaveCase cases[] = {
        // A 16-bit stereo file of 4 x frequency bytes lasts a second.
        {"stereo16", WaveFixture::Tone(2, 8000, 16, 8000), true, Sound::Stereo16, 8000, 32000, 1.0f},
        {"mono16", WaveFixture::Tone(1, 4000, 16, 1000), true, Sound::Mono16, 4000, 2000, 0.25f},
        {"stereo8", WaveFixture::Tone(2, 1000, 8, 500), true, Sound::Stereo8, 1000, 1000, 0.5f},
        {"mono8", WaveFixture::Tone(1, 1000, 8, 250), true, Sound::Mono8, 1000, 250, 0.25f},
        {"a list chunk between format and samples is skipped by its size",
            Riff(fmt16 + Chunk("LIST", Bytes(13)) + Chunk("data", Bytes(16))), true, Sound::Stereo16, 8000, 16,
            0.0005f},
        {"an odd 8-bit data chunk is followed at once by the next chunk",
            Riff(fmt8 + Chunk("data", Bytes(7)) + Chunk("junk", Bytes(2))), true, Sound::Mono8, 8000, 7, 7 / 8000.0f},
        {"a format chunk longer than its fields", Riff(Chunk("fmt ", Format(1, 8000, 8, 6)) + Chunk("data", Bytes(8))),
            true, Sound::Mono8, 8000, 8, 0.001f},
        {"a later data chunk replaces an earlier one",
            Riff(fmt8 + Chunk("data", Bytes(40)) + Chunk("fact", Bytes(4)) + Chunk("data", Bytes(8))), true,
            Sound::Mono8, 8000, 8, 0.001f},
        {"samples before their format take their length from it",
            Riff(Chunk("data", Bytes(32)) + fmt16), true, Sound::Stereo16, 8000, 32, 0.001f},
        {"a data size of part of a frame keeps the whole frames",
            Riff(fmt16 + Chunk("data", Bytes(11))), true, Sound::Stereo16, 8000, 8, 0.00025f},
        {"a pad byte at the end holds no chunk", Riff(fmt8 + Chunk("data", Bytes(3)) + Bytes(1, 0)), true,
            Sound::Mono8, 8000, 3, 3 / 8000.0f},
        {"an empty data chunk", Riff(fmt8 + Chunk("data", "")), true, Sound::Mono8, 8000, 0, 0.0f},
        // As ordinary tools write them: odd samples, their pad byte, then notes; the walk
        // meets the notes one byte early and reads a size past the end.
        {"odd samples, a pad byte and a list chunk",
            Riff(fmt8 + Chunk("data", Bytes(7)) + Bytes(1, 0) + Chunk("LIST", "INFO" + Chunk("ISFT", Bytes(14, 't')))),
            true, Sound::Mono8, 8000, 7, 7 / 8000.0f},
        {"odd samples, a pad byte and a junk chunk",
            Riff(fmt8 + Chunk("data", Bytes(4001)) + Bytes(1, 0) + Chunk("JUNK", Bytes(28, 0))), true, Sound::Mono8,
            8000, 4001, 4001 / 8000.0f},
        {"no data chunk", Riff(fmt8 + Chunk("LIST", Bytes(4))), false, 0, 0, 0, 0},
        {"no format chunk", Riff(Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"not RIFF", "RIFX" + WaveFixture::Tone(1, 8000, 8, 8).substr(4), false, 0, 0, 0, 0},
        {"not WAVE", WaveFixture::Riff(fmt8 + Chunk("data", Bytes(8)), "RIFF", "AVI "), false, 0, 0, 0, 0},
        {"an empty file", "", false, 0, 0, 0, 0},
        {"24 bits", Riff(Chunk("fmt ", Format(1, 8000, 24)) + Chunk("data", Bytes(6))), false, 0, 0, 0, 0},
        {"4 channels", Riff(Chunk("fmt ", Format(4, 8000, 16)) + Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"0 channels", Riff(Chunk("fmt ", Format(0, 8000, 16)) + Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"frequency 0", Riff(Chunk("fmt ", Format(1, 0, 16)) + Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"a frequency beyond an int", Riff(Chunk("fmt ", Format(1, -5, 16)) + Chunk("data", Bytes(8))), false, 0, 0,
            0, 0},
        {"a format chunk too short for its fields",
            Riff(Chunk("fmt ", Format(1, 8000, 16).substr(0, 14)) + Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"a data size beyond the bytes left", Riff(fmt8 + Chunk("data", Bytes(8), 9)), false, 0, 0, 0, 0},
        {"a huge data size", Riff(fmt8 + Chunk("data", Bytes(8), 0xfffffff0u)), false, 0, 0, 0, 0},
        {"another chunk's size beyond the bytes left", Riff(fmt8 + Chunk("LIST", Bytes(4), 0x7fffffff) +
            Chunk("data", Bytes(8))), false, 0, 0, 0, 0},
        {"a format chunk's size beyond the bytes left", Riff(Chunk("fmt ", Format(1, 8000, 8), 17)), false, 0, 0, 0,
            0},
    };
    for (const WaveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WaveFile file;
        // ASSERT stops the whole test at the first case with the wrong verdict.
        ASSERT_EQ(ReadWave(c.bytes, file), c.accepted);
        // TakeData runs for refused cases too, so any bank the read made is deleted below;
        // deleting a null pointer does nothing.
        Bank* const data = file.TakeData();
        if (c.accepted)
        {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->GetSize(), c.size);
            EXPECT_EQ(file.format, c.format);
            EXPECT_EQ(file.frequency, c.frequency);
            // FLOAT_EQ allows a few units of rounding from the division.
            EXPECT_FLOAT_EQ(file.length, c.length);
        }
        delete data;
    }
}

TEST(WaveFileTest, KeepsTheSampleBytesAsStored)
{
    const std::string samples = WaveFixture::Samples(2, 16, 30);
    WaveFile file;
    // The samples are 100 Hz stereo 16-bit fixture bytes; the read must hand them back byte for
    // byte, with no conversion.
    ASSERT_TRUE(ReadWave(WaveFixture::Riff(Chunk("fmt ", Format(2, 100, 16)) + Chunk("data", samples)), file));
    Bank* const data = file.TakeData();
    ASSERT_EQ(data->GetSize(), static_cast<int>(samples.size()));
    EXPECT_EQ(std::string(data->buf, samples.size()), samples);
    EXPECT_EQ(file.channels, 2);
    EXPECT_EQ(file.bits, 16);
    // The bank is handed over once; a second TakeData returns null, so only this test's delete
    // frees it.
    EXPECT_EQ(file.TakeData(), nullptr);
    delete data;
}
