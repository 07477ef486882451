#include "Sound/WaveFile.h"

#include <climits>

#include "Foundation/Bank.h"
#include "Foundation/Stream.h"
#include "Sound/Sound.h"

namespace Veltrane
{
    namespace
    {
        const int ChunkHeaderSize = 8;
        const int FormatFieldsSize = 16;

        int64_t Left(Stream& stream) { return static_cast<int64_t>(stream.GetSize()) - stream.GetPos(); }

        int FormatCode(const int channels, const int bits)
        {
            if (bits == 16) return channels == 2 ? Sound::Stereo16 : Sound::Mono16;
            return channels == 2 ? Sound::Stereo8 : Sound::Mono8;
        }
    }

    WaveFile::~WaveFile() { delete data; }

    int32_t WaveFile::Id(const char (&name)[5])
    {
        uint32_t id = 0;
        for (int i = 3; i >= 0; --i) id = (id << 8) | static_cast<unsigned char>(name[i]);
        return static_cast<int32_t>(id);
    }

    Bank* WaveFile::TakeData()
    {
        Bank* const taken = data;
        data = nullptr;
        return taken;
    }

    bool WaveFile::Read(Stream& stream)
    {
        if (stream.ReadInt() != Id("RIFF")) return false;
        stream.ReadUInt();
        if (stream.ReadInt() != Id("WAVE")) return false;
        while (!stream.EOF())
        {
            // A trailing byte or two (a pad after an odd last chunk) holds no chunk.
            if (Left(stream) < ChunkHeaderSize) break;
            const int id = stream.ReadInt();
            const int64_t size = stream.ReadUInt();
            if (size > Left(stream))
            {
                // The format and the samples are read only when all their bytes are there.
                // Any other chunk that runs past the end ends the walk: that is what the
                // walk finds one byte early after an odd data chunk and its pad byte, as
                // ordinary tools write them; the sound loads when its samples were read.
                if (id == Id("fmt ") || id == Id("data")) return false;
                break;
            }
            const int body = stream.GetPos();
            if (id == Id("fmt "))
            {
                if (!ReadFormat(stream, size)) return false;
            }
            else if (id == Id("data"))
            {
                ReadData(stream, size);
            }
            // Odd sizes are taken as they stand: no pad byte is skipped.
            if (size != 0) stream.Seek(body + static_cast<int>(size));
        }
        return Finish();
    }

    bool WaveFile::ReadFormat(Stream& stream, const int64_t size)
    {
        // A shorter chunk would lend its fields from whatever follows it.
        if (size < FormatFieldsSize) return false;
        stream.ReadShort();
        const int channels = stream.ReadShort();
        const uint32_t frequency = stream.ReadUInt();
        stream.ReadUInt();
        stream.ReadShort();
        const int bits = stream.ReadShort();
        if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
        if (frequency == 0 || frequency > INT_MAX) return false;
        this->channels = channels;
        this->frequency = static_cast<int>(frequency);
        this->bits = bits;
        format = FormatCode(channels, bits);
        return true;
    }

    void WaveFile::ReadData(Stream& stream, const int64_t size)
    {
        // A later data chunk replaces an earlier one. The size was checked against the
        // bytes left, so it is an int and the bank no larger than the file.
        delete data;
        data = Bank::Create(static_cast<int>(size));
        if (size > 0) stream.Read(data->buf, static_cast<int>(size));
    }

    bool WaveFile::Finish()
    {
        // The format may follow the samples, so both are settled once the walk is over.
        if (!data || format == 0) return false;
        const int frame = channels * (bits / 8);
        const int whole = data->GetSize() - data->GetSize() % frame;
        // The sound library takes whole frames only.
        if (whole != data->GetSize()) data->Resize(whole);
        length = static_cast<float>(static_cast<double>(whole) / (static_cast<double>(frequency) * frame));
        return true;
    }
}
