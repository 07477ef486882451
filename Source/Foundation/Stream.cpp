/*
 * A stream keeps its own cursor and size beside an optional FILE handle. Reads are clipped to that
 * size. Writes move the cursor and raise the size even when no file is attached. Numbers go
 * through ReadBytes and WriteBytes as 1, 2 or 4 little-endian bytes. Strings end in a NUL and
 * lines in CR LF. An eof flag is set when a read leaves the cursor where it was, and a successful
 * Seek clears it.
 */
#include "Foundation/Stream.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "Foundation/Debug.h"

namespace Veltrane
{
    namespace
    {
        // Positions are 32-bit; a cursor pushed past the largest one stays there
        // instead of wrapping round to a negative offset.
        int Advance(const int position, const int count)
        {
            // The sum is taken in 64 bits so that it cannot overflow; for example, 2147483600 +
            // 100 gives INT_MAX.
            const int64_t moved = static_cast<int64_t>(position) + count;
            return moved > INT_MAX ? INT_MAX : static_cast<int>(moved);
        }
    }

    Stream::~Stream()
    {
        if (file)
        {
            FILE* const closing = file;
            file = nullptr;
            if (std::fclose(closing) != 0) Debug::Error("Error closing file.");
        }
    }

    int Stream::GetPos() { return position; }

    void Stream::Seek(const int position)
    {
        // A negative position is ignored and the cursor stays where it was.
        if (position < 0) return;
        if (file && std::fseek(file, position, SEEK_SET) == 0)
        {
            this->position = position;
            eof = false;
            return;
        }
        // After a failed fseek, the cursor takes the position the file reports, if that fits in an
        // int; without a file, Seek changes nothing.
        if (file)
        {
            const long actual = std::ftell(file);
            if (actual >= 0 && actual <= INT_MAX) this->position = static_cast<int>(actual);
        }
    }

    int Stream::GetSize() { return size; }

    bool Stream::EOF() { return GetPos() >= GetSize() || eof; }

    void Stream::SwitchDirection(const bool write)
    {
        // A C update stream needs a positioning call between output and input; seeking by 0 from
        // the current position meets that without moving.
        if (writing != write && file) std::fseek(file, 0, SEEK_CUR);
        writing = write;
    }

    void Stream::Read(const void* buffer, const int size)
    {
        if (size < 0) Debug::Error("Illegal stream read size.");
        if (size == 0) return;
        const int position = GetPos();
        int count = size;
        // The count is clipped to the bytes left; for example, position 10, size 12 and a request
        // of 4 read 2.
        if (static_cast<int64_t>(position) + size > GetSize()) count = GetSize() - position;
        if (count <= 0 || !file) Debug::Error("Stream read error.");
        SwitchDirection(false);
        if (std::fread(const_cast<void*>(buffer), 1, static_cast<size_t>(count), file) != static_cast<size_t>(count))
        {
            Debug::Error("Stream read error.");
        }
        // The cursor moves by the size asked for, so a short read leaves it past the end.
        this->position = Advance(this->position, size);
    }

    void Stream::Write(const void* buffer, const int size)
    {
        if (size < 0) Debug::Error("Illegal stream write size.");
        if (size == 0) return;
        if (file)
        {
            SwitchDirection(true);
            std::fwrite(buffer, 1, static_cast<size_t>(size), file);
        }
        // Without a file this only counts; for example, writes of 3 and 4 bytes on an empty stream
        // leave the size at 7.
        position = Advance(position, size);
        if (position > this->size) this->size = position;
    }

    void Stream::RaiseSize()
    {
        if (GetPos() > size) size = GetPos();
    }

    uint32_t Stream::ReadBytes(const int width)
    {
        // Wider reads give 0 without touching the stream when too few bytes are left;
        // a single byte is always asked of Read, which fails at the end of a file.
        if (width > 1 && static_cast<int64_t>(GetPos()) > static_cast<int64_t>(GetSize()) - width) return 0;
        // The bytes start zeroed, so any byte that is not read counts as 0 in the value.
        unsigned char bytes[4] = {0, 0, 0, 0};
        const int before = GetPos();
        Read(bytes, width);
        if (GetPos() == before) eof = true;
        uint32_t value = 0;
        // The first byte is the least significant; for example, 0x34 then 0x12 with width 2 give
        // 0x1234.
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
        return value;
    }

    void Stream::WriteBytes(const uint32_t value, const int width)
    {
        unsigned char bytes[4];
        // Bytes go out least significant first, the order ReadBytes puts them back together in.
        for (int i = 0; i < width; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
        Write(bytes, width);
        RaiseSize();
    }

    unsigned char Stream::ReadUChar() { return static_cast<unsigned char>(ReadBytes(1)); }
    int Stream::ReadInt() { return static_cast<int>(ReadBytes(4)); }
    // The 16 bits are taken as signed, so 0xFFFF reads as -1.
    short Stream::ReadShort() { return static_cast<short>(ReadBytes(2)); }
    unsigned short Stream::ReadUShort() { return static_cast<unsigned short>(ReadBytes(2)); }
    unsigned int Stream::ReadUInt() { return ReadBytes(4); }

    unsigned long Stream::ReadULong()
    {
        Debug::Error("Do not use this function.");
    }

    long Stream::ReadLong()
    {
        Debug::Error("Do not use this function.");
    }

    float Stream::ReadFloat()
    {
        // The float's bits are copied as they are, with no numeric conversion.
        const uint32_t bits = ReadBytes(4);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    std::string Stream::ReadString(const int maxlength)
    {
        std::string text;
        if (EOF()) return text;
        // The guard is the width of an int, whatever the length of the text.
        if (static_cast<int64_t>(GetPos()) > static_cast<int64_t>(GetSize()) - 4) return text;
        const int before = GetPos();
        while (!EOF())
        {
            const unsigned char byte = ReadUChar();
            if (byte == 0) break;
            text += static_cast<char>(byte);
            // A maxlength of 0 or less sets no limit; on reaching the limit, reading stops before
            // the terminator, which is left unread.
            if (maxlength > 0 && text.size() == static_cast<size_t>(maxlength)) break;
        }
        if (GetPos() == before) eof = true;
        return text;
    }

    std::string Stream::ReadLine()
    {
        std::string text;
        if (EOF()) return text;
        while (!EOF())
        {
            const unsigned char byte = ReadUChar();
            if (byte == 0 || byte == 10) break;
            if (byte == 13)
            {
                if (!EOF())
                {
                    // A lone CR ends the line too; the byte after it starts the next one.
                    const int next = GetPos();
                    // After a CR, a following LF is taken with it, so CR LF ends the line as one
                    // break.
                    if (ReadUChar() != 10) Seek(next);
                }
                break;
            }
            text += static_cast<char>(byte);
        }
        return text;
    }

    void Stream::WriteUChar(const unsigned char value) { WriteBytes(value, 1); }
    void Stream::WriteUShort(const unsigned short value) { WriteBytes(value, 2); }
    void Stream::WriteInt(const int value) { WriteBytes(static_cast<uint32_t>(value), 4); }

    void Stream::WriteFloat(const float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        WriteBytes(bits, 4);
    }

    void Stream::WriteString(const std::string& text)
    {
        // The text is written with no length before it, so ReadString stops at any NUL inside it.
        Write(text.data(), static_cast<int>(text.size()));
        WriteUChar(0);
        RaiseSize();
    }

    void Stream::WriteLine(const std::string& text)
    {
        Write(text.data(), static_cast<int>(text.size()));
        // CR LF, which ReadLine reads as a single line ending.
        WriteUChar(13);
        WriteUChar(10);
    }
}
